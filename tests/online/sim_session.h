// A whole session on the in-process network, on a virtual clock: a hub, a
// host, guests and perhaps a watcher, each a stand-in machine whose game
// time follows the clock, takes each tick's events when the core lets it,
// presses random events, holds on a Pause until someone resumes, waits for
// the host's disk answers at the same ticks on every machine, and sends a
// hash every 50 ticks.
#pragma once

#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "platform/net/sim_transport.h"
#include "platform/online/hub.h"
#include "platform/online/peer.h"

struct Pressed {
    std::int64_t tick = 0;
    online::Event event;
    friend bool operator==(const Pressed&, const Pressed&) = default;
};

namespace online {
// For test failures: "tick 12 seat 2 key 113".
void PrintTo(const Event& e, std::ostream* os);
void PrintTo(const SeatEvent& e, std::ostream* os);
}  // namespace online
void PrintTo(const Pressed& p, std::ostream* os);

struct SimMachine {
    online::Peer peer;
    Link link;
    bool host = false, watcher = false;
    bool pumping = true;             // false: the machine froze (or left)
    bool started = false;
    std::int64_t start_ms = 0;       // when its game time was 0, moved on by holds
    std::int64_t tick = 0;           // the next tick its game time is to reach
    std::int64_t held_by_pause = 0;  // the pause it holds at, 0 none
    std::int64_t held_since = 0;
    std::int64_t pauses = 0;
    std::int64_t disk_ops = 0;       // disk operations done, the start read included
    bool ended = false;              // its game stopped where the session ended
    std::int64_t ended_ms = -1;
    std::int64_t planted_from = -1;  // its state differs from this tick on (a planted fault)
    std::vector<online::SeatEvent> stream;  // every event its game took, in order
    std::vector<Pressed> pressed;           // its own events, with their ticks
    std::vector<online::DiskAnswer> answers;  // the disk answers its game used, in order
    std::int64_t planted_ms = -1;    // when it took the first tick of the fault
    bool saw_stalled = false;        // the room named someone it waited for
    std::int64_t dropped_ms = -1;    // when its game took a Dropped
};

struct SimSessionOptions {
    int players = 2;
    SimConditions up, down;
    std::uint64_t seed = 1;
    double press_per_ms = 0.02;      // per player
    double pause_share = 0.02;       // of pressed events
    std::vector<std::int64_t> disk_ticks = {300, 900, 1700};  // a Load, a Save, a Load
    online::HubLimits limits;
};

struct SimSession {
    SimSessionOptions options;
    SimNet net;
    online::Hub hub;
    std::vector<SimMachine> machines;  // the players in seat order, then watchers
    std::int64_t now = 0;
    std::mt19937_64 random;
};

void sim_session_begin(SimSession& s, const SimSessionOptions& options);

// Connects a machine; the players also join (the first creates the room).
SimMachine& sim_session_add(SimSession& s, bool watcher);

// Runs the clock in 1 ms steps until `done` says so or `max_ms` passes.
template <class Done>
bool sim_session_run(SimSession& s, std::int64_t max_ms, Done done);

void sim_session_step(SimSession& s);

// Fills the lobby, waits for round trips, has the host start and every
// machine begin its game.
void sim_session_start(SimSession& s);

// Where every machine stands, for a failure's message.
std::string sim_session_describe(const SimSession& s);

// The disk answer the host's game gets at its k-th disk operation.
online::DiskAnswer sim_disk_answer(std::int64_t k);

template <class Done>
bool sim_session_run(SimSession& s, std::int64_t max_ms, Done done) {
    const std::int64_t until = s.now + max_ms;
    while (s.now < until) {
        if (done()) return true;
        sim_session_step(s);
    }
    return done();
}
