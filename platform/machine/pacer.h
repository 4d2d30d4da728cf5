// Game time held in step with a backend's monotonic clock, read in
// nanoseconds: the game is never more than about a millisecond ahead,
// catches up when behind, and forgets a lag it could only replay as a
// burst. The window and the page pace by these alike; each only reads its
// clock and waits. (The twin needs no pacing: game time is its clock.)
#pragma once

#include <cstdint>

#include "platform/machine/backend.h"
#include "platform/machine/game_time.h"

struct Pacer {
    bool anchored = false;
    std::int64_t real_anchor = 0;   // the backend's clock, in ns, when game time stood...
    GameTime game_anchor = 0;       // ...here
    std::int64_t woke_late = 0;     // ns of the lag that the waits themselves ended late by
    int speed = 1;                  // game time per real time: 4 while a watched replay runs fast
};

namespace machine {
extern Pacer pacer;
}

// A wait ends this close before its target.
constexpr std::int64_t kPaceLeadNs = 1'000'000;
// A lag is forgotten past these. Lost to the game's own work (a slow frame
// in a sanitized build, say), more would eat the next hold if caught up.
// Waits end later than that on a busy machine (up to 170 ms measured with
// every core busy); that is caught up, so tone runs keep their length, up
// to what only a suspend makes.
constexpr std::int64_t kPaceDroppedStallNs = 100'000'000;
constexpr std::int64_t kPaceDroppedLagNs = 250'000'000;

// The real time at which game time `t` falls due, and the game time due at `real`.
std::int64_t pace_real_time(const Pacer& p, GameTime t);
GameTime pace_game_time(const Pacer& p, std::int64_t real);

// A wait begins at `real` with game time at `now`: a new speed starts
// afresh, and so does a lag past the ones caught up.
void pace_begin(Pacer& p, std::int64_t real, GameTime now, int speed);
// Where a wait from `now` to `target` has got to at `real`.
GameTime pace_reached(const Pacer& p, std::int64_t real, GameTime now, GameTime target);
// The wait for `target` is over at `real`.
bool pace_due(const Pacer& p, std::int64_t real, GameTime target);
// The game time a wait for `target` next wakes at: a polling pass that is
// ahead has nothing to show before the refresh, so it waits for that; any
// other wait ends at its target.
GameTime pace_wake(GameTime target, WaitKind kind);
// A sleep meant to end at `wake` ended at `real`.
void pace_woke(Pacer& p, std::int64_t wake, std::int64_t real);
// Game time was held (a round paused, a hidden page): it goes on from
// `reached` at `real`, the clock picking up afresh.
void pace_resume(Pacer& p, std::int64_t real, GameTime reached);
// Game time falls behind the clock by `ns` for good: what a machine that
// keeps running ahead of others gives up to meet them.
void pace_slip(Pacer& p, std::int64_t ns);
// How far game time `now` trails real time `real` in ns, 0 when it does not.
std::int64_t pace_behind(const Pacer& p, std::int64_t real, GameTime now);
