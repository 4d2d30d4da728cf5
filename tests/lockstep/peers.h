// Whole online sessions of headless machines: each peer is a child process
// (a machine is program-wide state), the test's process runs the hub and
// the in-process network between them, and each child's link to it is a
// socketpair carrying whole messages. Real time throughout, every wait
// bounded.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/net/sim_transport.h"
#include "support/scripted_session.h"

struct PeerPlan {
    std::string name;
    // This peer's keys, at game times.
    scripted::Script keys;
    // At this game time (seconds) the machine stops dead (0: never): it
    // ends, or with `freeze` it hangs with its link open...
    double vanish_at = 0;
    bool freeze = false;
    // ... or its random state changes (0: never): a planted fault.
    double plant_at = 0;
    // At this game time (seconds) this machine's settings file becomes a
    // folder (0: never): its next save fails.
    double break_disk_at = 0;
    // At these game times (seconds from the moment this machine's first
    // round began: the round's start moves with the input delay the room
    // chose) the Pause key is pressed.
    std::vector<double> pauses_at;
    // While held by a pause, a key is pressed after this long (0: never):
    // the Pause key for the first pause, Space for the others.
    int resume_after_ms = 0;
    bool watcher = false;
};

struct PeerResult {
    int status = -1;        // exit status, -1 when it had to be killed
    std::string replay;     // its recording
    std::string errors;     // what it wrote on standard error
    bool left_settings = false;  // a STRANDOR.CFG is in its folder afterwards
};

struct SessionRun {
    std::vector<PeerResult> peers;
    int delay = 0;          // the D the room chose
    std::int64_t ms = 0;    // how long it took
};

// Runs one session: the first plan is the host, which has `settings` in its
// folder and starts once every other player is in; the guests' folders hold
// none. Gives up after `max_ms`.
SessionRun run_session(const std::vector<PeerPlan>& plans, const scripted::Settings& settings,
                       const SimConditions& link, std::int64_t max_ms, std::uint64_t seed);
