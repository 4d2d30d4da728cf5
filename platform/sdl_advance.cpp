// Game time held in step with the monotonic clock: the game is never more
// than about a millisecond ahead, catches up when behind, and forgets a lag
// it could only replay as a burst.
#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/backend.h"
#include "platform/sdl_internal.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::nanoseconds;

constexpr auto kAllowedLead = std::chrono::milliseconds(1);
constexpr auto kLongestSleep = std::chrono::milliseconds(1);
constexpr auto kPumpEvery = std::chrono::milliseconds(1);
constexpr auto kDroppedLag = std::chrono::milliseconds(100);

struct Pace {
    bool anchored = false;
    Clock::time_point real_anchor;
    GameTime game_anchor = 0;
    Clock::time_point last_pump;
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

// A replay paused by its viewer: game time stands still, the window lives.
void hold_while_paused() {
    const ReplaySession& r = machine.replay;
    if (!r.paused || r.stop) return;
    sdl_pause_audio(true);
    while (r.paused && !r.stop) {
        SDL_WaitEventTimeout(nullptr, 10);
        sdl_pump_events();
        sdl_present_if_due(machine.now);
    }
    sdl_pause_audio(false);
    pace.anchored = false;
}

}  // namespace

void sdl_advance(GameTime target, WaitKind kind) {
    target = std::max(target, machine.now);
    hold_while_paused();
    const int speed = machine.replay.fast ? 4 : 1;
    if (speed != pace.speed) {
        pace.speed = speed;
        pace.anchored = false;
    }
    if (kind == WaitKind::Tone) sdl_latch_frame();
    Clock::time_point real = Clock::now();
    if (!pace.anchored || real - real_time_of(machine.now) > kDroppedLag) anchor(real, machine.now);

    Clock::time_point wake = real_time_of(target);
    for (;;) {
        pump_if_due(real);
        if (machine.input.held) {
            // Game time stands where it got to; the clock picks up afresh after.
            const GameTime reached = std::clamp(game_time_at(real), machine.now, target);
            sdl_hold_while_paused(reached);
            real = Clock::now();
            anchor(real, reached);
            wake = real_time_of(target);
        }
        sdl_present_if_due(std::clamp(game_time_at(real), machine.now, target));
        // The viewer ended the replay: the next wait takes the program out.
        if (wake - real <= kAllowedLead || machine.replay.stop) break;
        std::this_thread::sleep_for(std::min<Clock::duration>(wake - real, kLongestSleep));
        real = Clock::now();
    }
    machine.now = target;
    sdl_present_if_due(target);
    retire_tones(machine.now);
}
