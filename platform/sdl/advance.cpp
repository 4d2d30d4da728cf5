// Game time held in step with the monotonic clock: the game is never more
// than about a millisecond ahead, catches up when behind, and forgets a lag
// it could only replay as a burst.
//
// A polling pass that finds the game ahead has nothing to do that anyone
// could see before the next refresh, so it waits for that refresh (or for an
// event) and the passes in between then run together, just before the
// present that shows them. A still screen thus wakes the process once a
// refresh, not once a millisecond; a key still reaches the screen within a
// refresh, as keys of the whole refresh are taken by its first pass.
#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/replay/viewer.h"
#include "platform/machine/backend.h"
#include "platform/sdl/sdl.h"
#include "platform/machine/game_time.h"
#include "platform/sound/tone_queue.h"
#include "platform/input/input.h"
#include "platform/replay/replay.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::nanoseconds;

constexpr auto kAllowedLead = std::chrono::milliseconds(1);
constexpr auto kPumpEvery = std::chrono::milliseconds(1);
// A lag is forgotten past these. Lost to the game's own work (a slow frame
// in a sanitized build, say), more would eat the next hold if caught up.
// Waits end later than that on a busy machine (up to 170 ms measured with
// every core busy); that is caught up, so tone runs keep their length, up
// to what only a suspend makes.
constexpr auto kDroppedStall = std::chrono::milliseconds(100);
constexpr auto kDroppedLag = std::chrono::milliseconds(250);

struct Pace {
    bool anchored = false;
    Clock::time_point real_anchor;
    GameTime game_anchor = 0;
    Clock::time_point last_pump;
    Clock::duration woke_late{};  // the part of the lag that waits ended late by
    int speed = 1;  // game time per real time: 4 while a replay runs fast
};

Pace pace;

// Split so that hours of game time cannot overflow the nanoseconds.
nanoseconds units_to_ns(GameTime units) {
    const GameTime seconds = units / kUnitsPerSecond, rest = units % kUnitsPerSecond;
    return nanoseconds(seconds * 1'000'000'000 + rest * 1'000'000'000 / kUnitsPerSecond);
}

GameTime ns_to_units(nanoseconds ns) {
    const std::int64_t count = ns.count();
    const std::int64_t seconds = count / 1'000'000'000, rest = count % 1'000'000'000;
    return seconds * kUnitsPerSecond + rest * kUnitsPerSecond / 1'000'000'000;
}

Clock::time_point real_time_of(GameTime t) {
    return pace.real_anchor + units_to_ns(t - pace.game_anchor) / pace.speed;
}

GameTime game_time_at(Clock::time_point real) {
    return pace.game_anchor +
           ns_to_units(std::chrono::duration_cast<nanoseconds>(real - pace.real_anchor)) * pace.speed;
}

void anchor(Clock::time_point real, GameTime game) {
    pace.anchored = true;
    pace.real_anchor = real;
    pace.game_anchor = game;
}

void pump_if_due(Clock::time_point real) {
    if (real - pace.last_pump < kPumpEvery) return;
    pace.last_pump = real;
    sdl_pump_events();
}

// Until `until`, or earlier when an event arrives.
void wait_until(Clock::time_point until) {
    if (!sdl_has_window()) return std::this_thread::sleep_until(until);
    sdl_wait_for_events(until - Clock::now());
    pace.last_pump = Clock::now();
}

// A polling pass that is ahead waits for the refresh; other waits end at
// their target. A picture waiting for its refresh is shown on time, in a long
// tone wait too.
Clock::time_point wake_time(GameTime target, WaitKind kind, GameTime reached) {
    GameTime wake = kind == WaitKind::Poll ? refresh_boundary_after(target - 1) : target;
    if (const auto present_at = sdl_present_pending_at(); present_at && *present_at > reached)
        wake = std::min(wake, *present_at);
    return real_time_of(wake);
}

}  // namespace

double sdl_seconds_behind() {
    if (!pace.anchored) return 0;
    return std::max(0.0, std::chrono::duration<double>(Clock::now() - real_time_of(machine::clock.now)).count());
}

void sdl_advance(GameTime target, WaitKind kind) {
    target = std::max(target, machine::clock.now);
    const int speed = machine::replay.fast ? 4 : 1;
    if (speed != pace.speed) {
        pace.speed = speed;
        pace.anchored = false;
    }
    if (kind == WaitKind::Tone) sdl_latch_frame();
    Clock::time_point real = Clock::now();
    const Clock::duration lag = real - real_time_of(machine::clock.now);
    if (!pace.anchored || lag - pace.woke_late > kDroppedStall || lag > kDroppedLag) {
        anchor(real, machine::clock.now);
        pace.woke_late = {};
    } else {
        pace.woke_late = std::clamp(lag, Clock::duration::zero(), pace.woke_late);
    }

    Clock::time_point due = real_time_of(target);
    for (;;) {
        pump_if_due(real);
        if (game_time_held()) {
            // Game time stands where it got to; the clock picks up afresh after.
            const GameTime reached = std::clamp(game_time_at(real), machine::clock.now, target);
            sdl_hold_while_paused(reached);
            real = Clock::now();
            anchor(real, reached);
            due = real_time_of(target);
        }
        const GameTime reached = std::clamp(game_time_at(real), machine::clock.now, target);
        sdl_present_if_due(reached);
        // The viewer ended the replay: the next wait takes the program out.
        if (due - real <= kAllowedLead || machine::replay.stop) break;
        const Clock::time_point wake = wake_time(target, kind, reached);
        wait_until(wake);
        real = Clock::now();
        if (real > wake) pace.woke_late += real - wake;
    }
    machine::clock.now = target;
    sdl_present_if_due(target);
    retire_tones(machine::clock.now);
}
