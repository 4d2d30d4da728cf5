// The session in front of the machine: its hooks stand before the replay's,
// its advance before the backend's, its disk before the host's.
#include <algorithm>
#include <chrono>
#include <cstdio>

#include "platform/input/input.h"
#include "platform/lockstep/session.h"
#include "platform/machine/build_info.h"
#include "platform/machine/ends.h"
#include "platform/machine/pacer.h"
#include "platform/machine/random.h"
#include "platform/present/overlay.h"
#include "platform/replay/replay.h"
#include "platform/screen/screen.h"

namespace machine {
Lockstep lockstep;
}

namespace {

using online::Advance;
using online::EventKind;

Lockstep& session() { return machine::lockstep; }

constexpr int kIdleMs = 10;
constexpr std::int64_t kTickMs = online::kTickUnits * 1000 / kUnitsPerSecond;
constexpr std::int64_t kStallNoteMs = 500;
constexpr std::int64_t kLeftNoteMs = 4000;
// The room pings every second: this long without a word, it is gone.
constexpr std::int64_t kRoomSilentMs = 10000;
// A machine that is done waits this long at most for the room to hold its inputs.
constexpr std::int64_t kFarewellMs = 2000;
// The room pings every 250 ms: some 8 round trips of each seat.
constexpr std::int64_t kStartWhenFullForMs = 2000;

std::int64_t steady_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void twin_idle(Link link, int max_ms) { link_wait(link, max_ms); }

bool is_host() { return session().ask.role == online::Role::Create; }
bool is_watcher() { return session().ask.role == online::Role::Watch; }

std::string seat_name(std::uint8_t seat) {
    for (const online::SessionSeat& s : session().peer.session.seats)
        if (s.seat == seat) return s.name;
    return "seat " + std::to_string(seat);
}

// Sends and takes what is due; notes when the room was last heard from.
void pump() {
    Lockstep& s = session();
    const std::int64_t now = lockstep_now();
    std::string message;
    while (link_receive(s.link, message)) {
        s.heard_ms = now;
        if (!online::peer_receive(s.peer, message, now)) lockstep_end_now("the room sent what this game cannot read");
    }
    online::peer_poll(s.peer, now);
    for (const std::string& m : s.peer.outbox) link_send(s.link, m);
    s.peer.outbox.clear();
}

// Alive: the link is open and the room talks.
void check_link() {
    Lockstep& s = session();
    std::string why;
    if (link_status(s.link, why) == LinkStatus::Closed)
        lockstep_end_now("the link to the room closed" + (why.empty() ? "" : ": " + why));
}

void idle() {
    Lockstep& s = session();
    s.device.idle(s.link, kIdleMs);
    pump();
    check_link();
}

// ---- The overlay's notes -----------------------------------------------------

void show_note(std::string text, std::int64_t until) {
    Lockstep& s = session();
    s.note = std::move(text);
    s.note_until_ms = until;
    show_overlay({s.note}, false, OverlayPlace::Bottom);
}

void expire_note() {
    Lockstep& s = session();
    if (s.note.empty() || lockstep_now() < s.note_until_ms) return;
    s.note.clear();
    if (!machine::input.held) hide_overlay();
}

void note_stall() {
    Lockstep& s = session();
    const std::int64_t now = lockstep_now();
    if (s.stall_since_ms < 0) s.stall_since_ms = now;
    if (now - s.stall_since_ms < kStallNoteMs || s.peer.stalled.empty()) return;
    std::string names;
    for (const std::uint8_t seat : s.peer.stalled) names += (names.empty() ? "" : ", ") + seat_name(seat);
    const std::string text = "waiting for " + names;
    if (s.note != text) show_note(text, now + 1000);
    else s.note_until_ms = now + 1000;
}

// ---- Seats and cycles ----------------------------------------------------------

// Seat k steers the k-th human cycle of the round; 0 when there is none.
int cycle_of_seat(int seat) {
    const Input& in = machine::input;
    if (!in.in_round || seat < 1) return 0;
    int count = 0;
    for (int c = 1; c <= 4; ++c)
        if (!in.turn_left[c].empty() && ++count == seat) return c;
    return 0;
}

char folded(char c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c); }

bool same_key(const std::string& a, const std::string& b) {
    if (a.size() != b.size() || a.empty()) return false;
    if (a.size() == 1) return folded(a[0]) == folded(b[0]);
    return a == b;
}

// A turn key of any cycle, as this seat's cycle's; "" when this seat
// steers none this round; the key itself when it is no turn key.
std::string own_turn_key(const std::string& key) {
    const Input& in = machine::input;
    if (!in.in_round) return key;
    for (int c = 1; c <= 4; ++c) {
        const bool left = same_key(key, in.turn_left[c]), right = same_key(key, in.turn_right[c]);
        if (!left && !right) continue;
        const int mine = cycle_of_seat(session().peer.session.seat);
        if (!mine) return "";
        return left ? in.turn_left[mine] : in.turn_right[mine];
    }
    return key;
}

bool event_of(const std::string& key, online::Event& e) {
    if (key.size() == 1 && key[0] != '\0') {
        e = {EventKind::Key, static_cast<std::uint8_t>(key[0])};
        return true;
    }
    if (key.size() == 2 && key[0] == '\0' && key[1] != '\0') {
        e = {EventKind::ScanKey, static_cast<std::uint8_t>(key[1])};
        return true;
    }
    return false;
}

// ---- Ticks -----------------------------------------------------------------------

std::uint64_t mix(std::uint64_t h, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) {
        h ^= (v >> (8 * i)) & 0xFF;
        h *= 1099511628211ULL;
    }
    return h;
}

// What every machine must agree on: screen, palette, mode, game time, random state.
std::uint64_t confirmed_state_hash() {
    std::uint64_t h = mix(1469598103934665603ULL, screen_hash(machine::screen));
    h = mix(h, static_cast<std::uint64_t>(machine::clock.now));
    return mix(h, machine::random.state);
}

[[noreturn]] void end_session(GameTime wait_began);

void count_wait(std::int64_t ms, bool disk = false) {
    LockstepStats& st = session().stats;
    ++st.waits;
    st.stalls_over_100ms += ms > 100;
    st.disk_stalls_over_100ms += disk && ms > 100;
    st.longest_ms = std::max(st.longest_ms, ms);
    st.waited_ms += ms;
}

// Holds game time until the room resumes pause k.
void hold_for_pause(std::int64_t k, GameTime wait_began) {
    Lockstep& s = session();
    const bool in_round = machine::input.in_round;
    // A pause that reached a machine after its round holds nothing, but the
    // room still counts it: it is let go at once.
    if (!in_round) {
        if (!is_watcher()) online::peer_resume(s.peer, k, lockstep_now());
    } else {
        s.holding = k;
        machine::input.session_held = true;
        show_overlay({"PAUSED"}, true);
    }
    while (s.peer.resumed < k) {
        if (s.peer.ended && !s.peer.end.at_tick) end_session(wait_began);
        idle();
    }
    if (in_round) {
        s.holding = 0;
        machine::input.session_held = false;
        s.note.empty() ? hide_overlay() : show_overlay({s.note}, false, OverlayPlace::Bottom);
    }
    machine::pacer.anchored = false;
}

void reach_tick(std::int64_t tick, GameTime wait_began) {
    Lockstep& s = session();
    for (const online::SeatEvent& e : online::peer_tick_events(s.peer, tick)) {
        switch (e.event.kind) {
        case EventKind::Key: s.due_keys.emplace_back(1, static_cast<char>(e.event.value)); break;
        case EventKind::ScanKey: s.due_keys.push_back(std::string(1, '\0') + static_cast<char>(e.event.value)); break;
        case EventKind::Pause: hold_for_pause(++s.pauses, wait_began); break;
        case EventKind::SkipIntro:
            // The page's: it runs the intro unpaced; the game's picture is the same either way.
            if (s.device.skip_intro) s.device.skip_intro();
            break;
        case EventKind::Dropped: {
            if (e.event.value < 1 || e.event.value > 4 || s.seat_left[e.event.value]) break;
            s.seat_left[e.event.value] = true;
            const int cycle = cycle_of_seat(e.event.value);
            std::string text = seat_name(e.event.value) + " left";
            if (cycle) {
                s.for_computer.push_back(cycle);
                text += ": the computer steers cycle " + std::to_string(cycle);
            }
            show_note(text, lockstep_now() + kLeftNoteMs);
            break;
        }
        }
    }
    if (tick % online::kHashEvery == 0) online::peer_hash(s.peer, tick, confirmed_state_hash());
    online::peer_forget(s.peer, tick + 1);
}

// Game time may pass the start of `tick` once its bundle is here.
void wait_for_tick(std::int64_t tick, GameTime wait_began) {
    Lockstep& s = session();
    bool waited = false;
    const std::int64_t since = lockstep_now();
    for (;;) {
        const Advance a = online::peer_advance(s.peer, tick, lockstep_now());
        if (a == Advance::Ended) end_session(wait_began);
        if (a == Advance::Go) break;
        waited = true;
        if (lockstep_now() - s.heard_ms > kRoomSilentMs) lockstep_end_now("the room went silent");
        note_stall();
        idle();
        // The schedule goes on meanwhile: the inputs of the ticks after go
        // out on time, or the others would wait for them D ticks later.
        online::peer_keep_pace(s.peer, tick + (lockstep_now() - since) / kTickMs, lockstep_now());
    }
    s.stall_since_ms = -1;
    if (tick == 0) s.stats.first_tick_ms = lockstep_now();
    // What the advance declared goes now, not after the wait to the tick's
    // start: the others wait for it, D ticks ahead.
    pump();
    if (!waited) return;
    // The wait for tick 0 is the session's start, not a stall in play.
    if (tick == 0) {
        machine::pacer.anchored = false;
        return;
    }
    const std::int64_t ms = lockstep_now() - since;
    count_wait(ms);
    // Every machine keeps to the session's schedule: the wait is caught up,
    // as a late wake is, so one late bundle does not leave the machines
    // apart by what each waited. A quarter of it is given up for good: a
    // machine ahead of the others, which waits for them again and again,
    // falls back into step with them.
    pace_woke(machine::pacer, 0, ms * 1'000'000);
    pace_slip(machine::pacer, ms * 1'000'000 / 4);
}

void session_advance(GameTime target, WaitKind kind) {
    Lockstep& s = session();
    const GameTime began = machine::clock.now;
    pump();
    expire_note();
    bool moved = false;
    for (;;) {
        const GameTime start = s.next_tick * online::kTickUnits;
        if (start > target) break;
        // This machine's inputs go out as soon as they are complete, but
        // the room's bundle is needed only when game time stands at the
        // tick's start: what comes in meanwhile is not waited for.
        online::peer_keep_pace(s.peer, s.next_tick, lockstep_now());
        pump();
        if (start > machine::clock.now) {
            s.backend_below->advance(start, kind);
            moved = true;
        }
        wait_for_tick(s.next_tick, began);
        reach_tick(s.next_tick++, began);
    }
    if (!moved || target > machine::clock.now) s.backend_below->advance(target, kind);
}

// ---- Ends ------------------------------------------------------------------------

// Tells the room this machine is done: what it sent is held there, so
// nobody waits for it, and then the link closes.
void farewell() {
    Lockstep& s = session();
    if (!s.active || !s.link.ops) return;
    const std::int64_t until = lockstep_now() + kFarewellMs;
    auto done = [&] {
        const online::Peer& p = s.peer;
        if (p.stage != online::PeerStage::Session || p.ended) return true;
        const bool disk_held = !is_host() || s.peer.disk_send.acked >= online::disk_end(s.peer.disk);
        return p.inputs_acked >= p.declared && p.hashes.empty() && disk_held;
    };
    std::string why;
    while (!done() && lockstep_now() < until && link_status(s.link, why) != LinkStatus::Closed) {
        s.device.idle(s.link, kIdleMs);
        peer_pump(s.peer, s.link, lockstep_now());
    }
    link_close(s.link);
}

void say_end(const std::string& text) {
    Lockstep& s = session();
    std::fprintf(stderr, "strandor: the session ended: %s\n", text.c_str());
    std::fflush(stderr);
    show_overlay({"The session ended:", text}, true);
    // On show until a key or a few seconds; the link may be gone by now.
    s.key_seen = false;
    s.ended_note = true;
    const std::int64_t until = lockstep_now() + s.device.end_note_ms;
    while (!s.key_seen && lockstep_now() < until) s.device.idle(s.link, kIdleMs);
}

// The session ended where the wait that met its end began: a replay ends
// there as a closed window's does, and checks up to it.
[[noreturn]] void end_session(GameTime wait_began) {
    Lockstep& s = session();
    const online::End& end = s.peer.end;
    std::string text = end.text;
    if (end.at_tick) text += " (at tick " + std::to_string(end.tick) + ")";
    say_end(text);
    machine::clock.now = wait_began;
    link_close(s.link);
    const Backend* below = s.backend_below;
    s.hooks_below->ended_on_request(1, 0);
    machine::replay_hooks = s.hooks_below;
    below->exit(1);
    std::abort();
}

// ---- The hooks ---------------------------------------------------------------------

double session_seed(double seed) {
    Lockstep& s = session();
    return s.hooks_below->seed(s.started ? s.peer.session.seed : seed);
}

std::string session_key(std::string typed) {
    Lockstep& s = session();
    if (!machine::input.in_round) {
        // A hand-over the round had no pass left for is made again at the next one's start.
        s.round_seen = false;
        s.for_computer.clear();
    }
    for (std::string& key : s.due_keys)
        if (machine::keys.size() < kKeyQueueCapacity) machine::keys.push_back(std::move(key));
    s.due_keys.clear();
    if (typed.empty() && !machine::keys.empty()) {
        typed = std::move(machine::keys.front());
        machine::keys.pop_front();
    }
    return s.hooks_below->key(std::move(typed));
}

// Every key a device gives goes to the room, not the queue.
bool session_takes_key(const std::string& key) {
    Lockstep& s = session();
    if (s.hooks_below->takes_key(key)) return true;
    if (s.ended_note) {
        s.key_seen = true;
        return true;
    }
    if (!s.started) {
        if (key == "\x1b") s.leaving = true;
        if (key == "\r" && is_host()) s.start_pressed = true;
        return true;
    }
    if (is_watcher()) {
        if (key == "\x1b") s.leaving = true;
        return true;
    }
    if (s.holding) {
        online::peer_resume(s.peer, s.holding, lockstep_now());
        return true;
    }
    online::Event e;
    if (event_of(own_turn_key(key), e)) online::peer_press(s.peer, e);
    return true;
}

void session_before_wait() {
    Lockstep& s = session();
    if (s.leaving) {
        // A watcher's Esc: it leaves, as a closed window does.
        farewell();
        s.hooks_below->ended_on_request(0, 0);
        machine::replay_hooks = s.hooks_below;
        s.backend_below->exit(0);
    }
    s.hooks_below->before_wait();
}

void session_screen_cleared() { session().hooks_below->screen_cleared(); }
std::optional<bool> session_fatal_report_waits() { return session().hooks_below->fatal_report_waits(); }

void session_ends(int status) {
    Lockstep& s = session();
    farewell();
    s.hooks_below->session_ends(status);
}

void session_ended_on_request(int status, int signal) {
    Lockstep& s = session();
    farewell();
    s.hooks_below->ended_on_request(status, signal);
}

bool session_takes_pause() {
    Lockstep& s = session();
    if (!s.started || is_watcher()) return true;
    // Pause again while held goes on, as any key does.
    if (s.holding) online::peer_resume(s.peer, s.holding, lockstep_now());
    else online::peer_press(s.peer, {EventKind::Pause, 0});
    return true;
}

int session_cycle_for_computer(int) {
    Lockstep& s = session();
    if (!s.round_seen && machine::input.in_round) {
        // Seats that left earlier hand their cycle over at each round's first pass.
        s.round_seen = true;
        for (int seat = 1; seat <= 4; ++seat)
            if (s.seat_left[seat])
                if (const int cycle = cycle_of_seat(seat)) s.for_computer.push_back(cycle);
    }
    int cycle = 0;
    if (!s.for_computer.empty()) {
        cycle = s.for_computer.front();
        s.for_computer.erase(s.for_computer.begin());
    }
    return s.hooks_below->cycle_for_computer(cycle);
}

const ReplayHooks lockstep_hooks = {session_seed,        session_key,           session_takes_key,
                                    session_before_wait, session_screen_cleared, session_fatal_report_waits,
                                    session_ends,        session_ended_on_request, session_takes_pause,
                                    session_cycle_for_computer};

// ---- The room, before the session ---------------------------------------------------

void start_session() {
    Lockstep& s = session();
    s.start_read = s.disk_below->read(s.ask.settings_file);
    online::peer_start(s.peer, seconds_since_midnight(), lockstep_start_answer(s.start_read), lockstep_now());
}

// A host that starts by itself (the tests' and benchmarks') waits as one at
// the keyboard would: until every seat's round trip has been measured a
// while, so the delay chosen from them rests on more than one ping each.
bool room_full_enough() {
    Lockstep& s = session();
    bool full = s.ask.start_with > 0 && static_cast<int>(s.peer.lobby.seats.size()) >= s.ask.start_with;
    for (const online::LobbySeat& seat : s.peer.lobby.seats) full = full && seat.round_trip_ms != 0;
    if (!full) {
        s.full_since_ms = -1;
        return false;
    }
    if (s.full_since_ms < 0) s.full_since_ms = lockstep_now();
    return lockstep_now() - s.full_since_ms >= kStartWhenFullForMs;
}

[[noreturn]] void leave_room(int status, const std::string& line) {
    Lockstep& s = session();
    if (!line.empty()) {
        std::fprintf(stderr, "strandor: %s\n", line.c_str());
        std::fflush(stderr);
    }
    link_close(s.link);
    machine::replay_hooks = s.hooks_below;
    s.backend_below->exit(status);
    std::abort();
}

}  // namespace

const LockstepDevice headless_lockstep_device = {steady_ms, twin_idle, 0, nullptr};

std::int64_t lockstep_now() { return session().device.now_ms(); }

const online::DiskAnswer* lockstep_wait_disk_answer(std::int64_t k) {
    Lockstep& s = session();
    const std::int64_t since = lockstep_now();
    for (;;) {
        const std::int64_t waited = lockstep_now() - since;
        if (const online::DiskAnswer* a = online::peer_disk_answer(s.peer, k)) {
            // Only this machine held game time, the session went on: the
            // pacer catches the wait up rather than forgetting it. Answer 0
            // comes before tick 0, with the session's start.
            if (k > 0 && waited > 0) {
                count_wait(waited, true);
                pace_woke(machine::pacer, 0, waited * 1'000'000);
            }
            return a;
        }
        // It may never come: the machine ends at its next wait, not inside
        // a disk operation, which its recording could not play back.
        if (s.peer.ended || lockstep_now() - s.heard_ms > kRoomSilentMs) return nullptr;
        idle();
        const std::int64_t now = lockstep_now();
        online::peer_keep_pace(s.peer, (machine::clock.now + (now - since) * kUnitsPerSecond / 1000) / online::kTickUnits,
                               now);
    }
}

void lockstep_end_now(const std::string& why) {
    Lockstep& s = session();
    say_end(why);
    link_close(s.link);
    const Backend* below = s.backend_below;
    if (s.started) s.hooks_below->ended_on_request(1, 0);
    machine::replay_hooks = s.hooks_below;
    below->exit(1);
    std::abort();
}

std::string lockstep_join_address() {
    const Lockstep& s = session();
    if (s.peer.code.empty()) return "";
    return s.ask.server + "/" + s.peer.code;
}

std::vector<std::string> lockstep_room_lines() {
    const Lockstep& s = session();
    const online::Peer& p = s.peer;
    std::vector<std::string> lines;
    if (p.code.empty()) return {"Joining the room ..."};
    lines.push_back("Room " + p.code);
    lines.push_back(lockstep_join_address());
    for (const online::LobbySeat& seat : p.lobby.seats)
        lines.push_back(std::to_string(seat.seat) + ". " + seat.name +
                        (seat.round_trip_ms ? ", " + std::to_string(seat.round_trip_ms) + " ms" : ""));
    if (p.lobby.watchers) lines.push_back(std::to_string(p.lobby.watchers) + " watching");
    if (is_host()) lines.push_back(s.peer.start_asked ? "Starting ..." : "Enter starts, Esc leaves");
    else lines.push_back("Waiting for the host; Esc leaves");
    return lines;
}

void lockstep_begin(Link link, const LockstepAsk& ask, const LockstepDevice& device) {
    Lockstep& s = session();
    s = Lockstep{};
    s.active = true;
    s.ask = ask;
    s.device = device;
    s.link = link;
    // A recording stands in front of the session's disk, as of the real one.
    const SettingsDisk*& disk = replay_recording() ? machine::replay.disk_below : machine::settings_disk;
    s.disk_below = disk;
    disk = &lockstep_settings_disk;
    s.hooks_below = machine::replay_hooks;
    machine::replay_hooks = &lockstep_hooks;
    s.backend_below = machine::backend;
    s.paced = *machine::backend;
    s.paced.advance = session_advance;
    machine::backend = &s.paced;

    s.stats.begun_ms = lockstep_now();
    const online::Role role = ask.role;
    online::peer_hello(s.peer, role, ask.code, ask.name.substr(0, online::kMaxNameBytes), kProgramVersion,
                       lockstep_now());
    std::vector<std::string> shown;
    for (;;) {
        pump();
        const online::Peer& p = s.peer;
        if (p.stage == online::PeerStage::Refused) leave_room(1, "the room refused: " + p.refusal);
        if (p.ended) leave_room(1, "the room ended: " + p.end.text);
        if (p.stage == online::PeerStage::Session) break;
        std::string why;
        if (link_status(s.link, why) == LinkStatus::Closed)
            leave_room(1, "the link to the room closed" + (why.empty() ? "" : ": " + why));
        if (s.leaving) leave_room(0, "");
        if (role == online::Role::Create && !p.code.empty() && !s.printed_address) {
            std::printf("%s\n", lockstep_join_address().c_str());
            std::fflush(stdout);
            s.printed_address = true;
        }
        if (is_host() && p.stage == online::PeerStage::Lobby && !p.start_asked && (s.start_pressed || room_full_enough()))
            start_session();
        std::vector<std::string> lines = lockstep_room_lines();
        if (lines != shown) {
            show_overlay(lines, true);
            shown = std::move(lines);
        }
        s.device.idle(s.link, kIdleMs);
    }
    hide_overlay();
    s.started = true;
    s.heard_ms = s.stats.session_ms = lockstep_now();
}
