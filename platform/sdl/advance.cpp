// Game time held in step with the monotonic clock, by the pacer of the core
// (platform/machine/pacer.h); the window's part is to pump its events, to
// present, and to wait.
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

#include "platform/machine/backend.h"
#include "platform/machine/game_time.h"
#include "platform/machine/pacer.h"
#include "platform/replay/replay.h"
#include "platform/replay/viewer.h"
#include "platform/sdl/sdl.h"
#include "platform/sound/tone_queue.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::nanoseconds;

constexpr auto kPumpEvery = std::chrono::milliseconds(1);

Clock::time_point last_pump;

std::int64_t ns_of(Clock::time_point t) { return sdl_clock_ns(t); }

Clock::time_point time_point_of(std::int64_t ns) { return Clock::time_point(nanoseconds(ns)); }

void pump_if_due(Clock::time_point real) {
    if (real - last_pump < kPumpEvery) return;
    last_pump = real;
    sdl_pump_events();
}

// Until `until`, or earlier when an event arrives.
void wait_until(Clock::time_point until) {
    if (!sdl_has_window()) return std::this_thread::sleep_until(until);
    sdl_wait_for_events(until - Clock::now());
    last_pump = Clock::now();
}

// A picture waiting for its refresh is shown on time, in a long tone wait too.
std::int64_t wake_time(GameTime target, WaitKind kind, GameTime reached) {
    GameTime wake = pace_wake(target, kind);
    if (const auto present_at = sdl_present_pending_at(); present_at && *present_at > reached)
        wake = std::min(wake, *present_at);
    return pace_real_time(machine::pacer, wake);
}

}  // namespace

void sdl_advance(GameTime target, WaitKind kind) {
    Pacer& pace = machine::pacer;
    target = std::max(target, machine::clock.now);
    if (kind == WaitKind::Tone) sdl_latch_frame();
    Clock::time_point real = Clock::now();
    if (sdl_skipping()) {
        pump_if_due(real);
        pace.anchored = false;
        machine::clock.now = target;
        sdl_present_if_due(target);
        retire_tones(machine::clock.now);
        return;
    }
    pace_begin(pace, ns_of(real), machine::clock.now, machine::replay.fast ? 4 : 1);

    for (;;) {
        pump_if_due(real);
        if (game_time_held()) {
            // Game time stands where it got to; the clock picks up afresh after.
            const GameTime reached = pace_reached(pace, ns_of(real), machine::clock.now, target);
            sdl_hold_while_paused(reached);
            real = Clock::now();
            pace_resume(pace, ns_of(real), reached);
        }
        const GameTime reached = pace_reached(pace, ns_of(real), machine::clock.now, target);
        sdl_present_if_due(reached);
        // The viewer ended the replay: the next wait takes the program out.
        if (pace_due(pace, ns_of(real), target) || machine::replay.stop) break;
        const std::int64_t wake = wake_time(target, kind, reached);
        wait_until(time_point_of(wake));
        real = Clock::now();
        pace_woke(pace, wake, ns_of(real));
    }
    machine::clock.now = target;
    sdl_present_if_due(target);
    retire_tones(machine::clock.now);
}
