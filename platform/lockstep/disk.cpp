// The session's settings disk: the host's real one, each answer also sent
// to the room; on every other machine the host's answers, in order, and the
// file itself is never touched. An answer is what a replay's `R` record
// holds after its poll.
//
// No machine waits for the host's disk: answer k, the file as it stands
// after the game's disk operation k - 1 (answer 0: when the host started),
// goes out as soon as that operation is done, long before a later Load
// asks for it. A save is taken as done on every machine; one that fails on
// the host's disk ends the session everywhere with its report.
#include <cstdio>

#include "platform/lockstep/session.h"

namespace {

online::DiskAnswer read_answer(const SettingsRead& got) {
    online::DiskAnswer a;
    a.kind = 'R';
    a.bytes.push_back(!got.error.empty() ? '\1' : got.cut ? '\2' : '\0');
    a.bytes += got.error.empty() ? got.bytes : got.error;
    return a;
}

online::DiskAnswer failed_save_answer(const std::string& error) {
    online::DiskAnswer a;
    a.kind = 'W';
    a.bytes = error;
    return a;
}

bool is_host() { return machine::lockstep.ask.role == online::Role::Create; }

// The others hold game time for it: it goes now, not at the next advance.
void give_answer(online::DiskAnswer answer) {
    Lockstep& s = machine::lockstep;
    online::peer_add_disk_answer(s.peer, std::move(answer), lockstep_now());
    for (const std::string& m : s.peer.outbox) link_send(s.link, m);
    s.peer.outbox.clear();
}

SettingsRead read_of(const online::DiskAnswer& a) {
    SettingsRead got;
    (a.bytes[0] == '\1' ? got.error : got.bytes) = a.bytes.substr(1);
    got.cut = a.bytes[0] == '\2';
    return got;
}

// A read the session's end cuts short (the host gone, or its save refused,
// which the room ends the session for) gets the settings read at the start,
// which every machine holds: the machine plays on to its next wait and
// ends there, and its recording plays back to that end.
const online::DiskAnswer& cut_short() {
    static const online::DiskAnswer none{'R', 0, "\1the session ended"};  // it ended before answer 0 came
    const std::vector<online::DiskAnswer>& held = machine::lockstep.peer.disk;
    return held.empty() || held.front().kind != 'R' ? none : held.front();
}

// Answer k from the room, once it is here; another kind means the machines
// went apart.
const online::DiskAnswer& answer(std::int64_t k) {
    const online::DiskAnswer* a = lockstep_wait_disk_answer(k);
    if (!a || a->kind == 'W') return cut_short();
    if (a->kind != 'R' || a->bytes.empty())
        lockstep_end_now("the host's disk answer " + std::to_string(k) + " is not what this game asks for");
    return *a;
}

// The host: the file as it now stands, the answer of the next operation.
void answer_next(const std::string& name) {
    give_answer(read_answer(machine::lockstep.disk_below->read(name)));
}

SettingsRead session_read(const std::string& name) {
    Lockstep& s = machine::lockstep;
    const std::int64_t k = s.disk_ops++;
    if (!is_host()) return read_of(answer(k));
    // The host reads what it sent: every machine must get the same.
    const std::size_t at = static_cast<std::size_t>(k);
    // After a refused save nothing more is sent: the session is ending.
    if (at >= s.peer.disk.size() || s.peer.disk[at].kind == 'W') return read_of(cut_short());
    const SettingsRead got = read_of(s.peer.disk[at]);
    answer_next(name);
    return got;
}

std::string session_write(const std::string& name, const std::string& bytes) {
    Lockstep& s = machine::lockstep;
    s.disk_ops++;
    if (!is_host()) return "";
    const std::string error = s.disk_below->write(name, bytes);
    if (error.empty()) answer_next(name);
    else give_answer(failed_save_answer(error));
    return "";
}

}  // namespace

const SettingsDisk lockstep_settings_disk = {session_read, session_write};

online::DiskAnswer lockstep_start_answer(const SettingsRead& read) { return read_answer(read); }
