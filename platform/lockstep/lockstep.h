// platform/lockstep/: the machine in an online session. It drives the peer
// core (platform/online/peer.h) over a link it is given: the session's seed
// replaces the clock's, the settings disk is the host's (a guest's k-th disk
// operation waits for the host's answer k), game time may reach the start of
// a tick only once the room's bundle of that tick is here, the tick's keys go
// into the key queue at the first poll at or after its start, the local
// player's keys go to the room instead of the queue, and a seat that drops
// hands its cycle to the computer on every machine. A recording stands in
// front of all of it, as it does of the plain machine.
//
// For the program's mains and the backends: a backend gives the session the
// way it waits (LockstepDevice), a main the link and what was asked
// (LockstepAsk), then runs the game as ever. The game never includes this.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/files/files.h"
#include "platform/machine/backend.h"
#include "platform/machine/replay_hooks.h"
#include "platform/net/transport.h"
#include "platform/online/peer.h"

// How a backend waits while the session holds game time (a stall, the room
// screen, a disk answer on its way). The twin's: link_wait on a real clock.
struct LockstepDevice {
    // A monotonic clock in milliseconds: every timeout of a session is real time.
    std::int64_t (*now_ms)();
    // Handles the device's events (keys reach push_key as ever, and so the
    // session), shows the overlay, then sleeps until `link` may have a
    // message or `max_ms` passed. The window waits on its display and the
    // link at once; the page yields to the browser.
    void (*idle)(Link link, int max_ms);
    // How long the end of a session stays on show, unless a key ends it
    // sooner (0: the twin, which shows nothing).
    int end_note_ms;
    // The page's "Skip intro", reached at its tick on every machine; none elsewhere.
    void (*skip_intro)() = nullptr;
};
extern const LockstepDevice headless_lockstep_device;

struct LockstepAsk {
    online::Role role = online::Role::Create;
    std::string code;          // Join, Watch: the room's code
    std::string name;          // how the others see this player
    std::string server;        // "ws://HOST:PORT", for the join address the room screen shows
    std::string settings_file; // the host reads it at the start: the session's settings
    // The headless host starts by itself once this many players are in the
    // room and each has a round trip (0: only Enter starts).
    int start_with = 0;
};

// What the stalls came to, for benchmarks: game time held for the room (a
// tick's bundle, a disk answer of the host's) once the session has begun;
// the wait for tick 0 and disk answer 0 is the session's start.
struct LockstepStats {
    std::int64_t waits = 0;             // advances and disk operations that had to wait
    std::int64_t stalls_over_100ms = 0;
    std::int64_t disk_stalls_over_100ms = 0;  // of those, waits for the host's disk answer
    std::int64_t longest_ms = 0;
    std::int64_t waited_ms = 0;         // in all
    std::int64_t begun_ms = 0;          // lockstep_begin was called
    std::int64_t session_ms = 0;        // the room's Session came
    std::int64_t first_tick_ms = 0;     // game time passed the start of tick 0
};

// The session's state, one value of the machine like every subsystem's.
// lockstep_begin starts it afresh (the twin's reset leaves it: a machine in
// a session is a process of its own, and the fuzzers' twin has none).
struct Lockstep {
    bool active = false;
    LockstepAsk ask;
    LockstepDevice device{};
    online::Peer peer;
    Link link;
    Backend paced{};                             // the backend below, its advance bound by the session
    const Backend* backend_below = nullptr;
    const ReplayHooks* hooks_below = nullptr;    // the replay's (or none), behind the session's
    const SettingsDisk* disk_below = nullptr;    // the host's real disk
    SettingsRead start_read;                     // host: the settings read when it started
    bool started = false;                        // the session is on: the game runs
    bool leaving = false;                        // Esc in the room
    bool start_pressed = false;                  // Enter in the room (the host)
    bool printed_address = false;
    std::int64_t next_tick = 0;                  // the next tick whose start game time is to reach
    std::vector<std::string> due_keys;           // keys of ticks reached, for the next poll
    std::int64_t full_since_ms = -1;             // a host that starts by itself: the room was full since
    std::int64_t disk_ops = 0;                   // the game's disk operations so far
    bool seat_left[5] = {};                      // by seat
    std::vector<int> for_computer;               // cycles to hand over at the next passes
    bool round_seen = false;                     // this round's hand-overs of earlier drops are queued
    std::int64_t pauses = 0;                     // Pause events reached
    std::int64_t holding = 0;                    // the pause game time is held by, 0 none
    std::int64_t heard_ms = 0;                   // the room was last heard from
    std::int64_t stall_since_ms = -1;            // the wait for a bundle began
    std::string note;                            // "waiting for NAME", "NAME left: ..."
    std::int64_t note_until_ms = 0;
    LockstepStats stats;
    bool ended_note = false;                     // the end is on show
    bool key_seen = false;                       // a key came meanwhile
};

namespace machine {
extern Lockstep lockstep;
}

// Joins (or makes, or watches) the room through `link`, which is the
// session's from now on, and holds the program in the room screen until the
// session starts: from then on the seed, the settings disk, the keys, the
// waits and the ends are the session's, and the caller runs the game from
// its start-up. Call it after a recording has started (the recording stands
// in front of the session). A refusal, Esc in the room, or a closed link ends
// the program with one line on standard error.
void lockstep_begin(Link link, const LockstepAsk& ask, const LockstepDevice& device);

// The room screen as lines of text (the code, the join address, the players
// and their round trips, what to press): the overlay shows them before the
// session starts, over a black picture.
std::vector<std::string> lockstep_room_lines();

// The join address of the room once it has a code: "ws://HOST:PORT/CODE".
std::string lockstep_join_address();

inline bool lockstep_active() { return machine::lockstep.active; }
