// The session's settings disk: the host's real one, each answer also sent
// to the room; on every other machine the host's answers, in order, and the
// file itself is never touched. An answer is what a replay's `R` or `W`
// record holds after its poll.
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

online::DiskAnswer write_answer(const std::string& error, const std::string& bytes) {
    online::DiskAnswer a;
    a.kind = 'W';
    // A save goes to disk in one go at the close: its failures are there.
    a.bytes.push_back(error.empty() ? '\0' : '\3');
    a.bytes += error.empty() ? bytes : error;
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

// Answer k from the room, once it is here; another kind than the game asks
// for means the machines went apart.
const online::DiskAnswer& answer(std::int64_t k, std::uint8_t kind) {
    const online::DiskAnswer& a = lockstep_wait_disk_answer(k);
    if (a.kind != kind || a.bytes.empty())
        lockstep_end_now("the host's disk answer " + std::to_string(k) + " is not what this game asks for");
    return a;
}

SettingsRead session_read(const std::string& name) {
    Lockstep& s = machine::lockstep;
    const std::int64_t k = s.disk_ops++;
    if (is_host()) {
        if (k == 0) return s.start_read;  // read when the host started, and sent with the start
        const SettingsRead got = s.disk_below->read(name);
        give_answer(read_answer(got));
        return got;
    }
    const online::DiskAnswer& a = answer(k, 'R');
    SettingsRead got;
    (a.bytes[0] == '\1' ? got.error : got.bytes) = a.bytes.substr(1);
    got.cut = a.bytes[0] == '\2';
    return got;
}

std::string session_write(const std::string& name, const std::string& bytes) {
    Lockstep& s = machine::lockstep;
    const std::int64_t k = s.disk_ops++;
    if (is_host()) {
        const std::string error = s.disk_below->write(name, bytes);
        give_answer(write_answer(error, bytes));
        return error;
    }
    // Every machine gets the host's report, a failed save's too.
    const online::DiskAnswer& a = answer(k, 'W');
    return a.bytes[0] == '\0' ? "" : a.bytes.substr(1);
}

}  // namespace

const SettingsDisk lockstep_settings_disk = {session_read, session_write};

online::DiskAnswer lockstep_start_answer(const SettingsRead& read) { return read_answer(read); }
