/*
 * Converts between game units and a real clock in nanoseconds through one pair of anchors, and
 * decides when a lag is caught up or dropped. A wait starts with pace_begin, asks pace_due and
 * pace_reached as the clock moves, and reports an overslept sleep to pace_woke. That lateness
 * stays in the Pacer for the next pace_begin, which weighs it against the lag.
 */
#include "platform/machine/pacer.h"

#include <algorithm>

namespace machine {
Pacer pacer;
}

namespace {

constexpr std::int64_t kNsPerSecond = 1'000'000'000;

// Split so that hours of game time cannot overflow the nanoseconds.
std::int64_t units_to_ns(GameTime units) {
    const GameTime seconds = units / kUnitsPerSecond, rest = units % kUnitsPerSecond;
    return seconds * kNsPerSecond + rest * kNsPerSecond / kUnitsPerSecond;
}

GameTime ns_to_units(std::int64_t ns) {
    const std::int64_t seconds = ns / kNsPerSecond, rest = ns % kNsPerSecond;
    return seconds * kUnitsPerSecond + rest * kUnitsPerSecond / kNsPerSecond;
}

void anchor(Pacer& p, std::int64_t real, GameTime game) {
    p.anchored = true;
    p.real_anchor = real;
    p.game_anchor = game;
}

}  // namespace

std::int64_t pace_real_time(const Pacer& p, GameTime t) {
    return p.real_anchor + units_to_ns(t - p.game_anchor) / p.speed;
}

GameTime pace_game_time(const Pacer& p, std::int64_t real) {
    return p.game_anchor + ns_to_units(real - p.real_anchor) * p.speed;
}

void pace_begin(Pacer& p, std::int64_t real, GameTime now, int speed) {
    if (speed != p.speed) {
        p.speed = speed;
        p.anchored = false;
    }
    const std::int64_t lag = real - pace_real_time(p, now);
    // Lag that the waits caused is excused from the 100 ms limit: with woke_late at 170 ms a 170
    // ms lag is caught up, while with woke_late at 0 the same lag is forgotten by anchoring
    // afresh.
    if (!p.anchored || lag - p.woke_late > kPaceDroppedStallNs || lag > kPaceDroppedLagNs) {
        anchor(p, real, now);
        p.woke_late = 0;
    } else {
        // As the lag is made up the excuse shrinks with it, so it cannot cover a later stall.
        p.woke_late = std::clamp<std::int64_t>(lag, 0, p.woke_late);
    }
}

GameTime pace_reached(const Pacer& p, std::int64_t real, GameTime now, GameTime target) {
    return std::clamp(pace_game_time(p, real), now, target);
}

bool pace_due(const Pacer& p, std::int64_t real, GameTime target) {
    return pace_real_time(p, target) - real <= kPaceLeadNs;
}

GameTime pace_wake(GameTime target, WaitKind kind) {
    return kind == WaitKind::Poll ? refresh_boundary_after(target - 1) : target;
}

void pace_woke(Pacer& p, std::int64_t wake, std::int64_t real) {
    if (real > wake) p.woke_late += real - wake;
}

void pace_resume(Pacer& p, std::int64_t real, GameTime reached) { anchor(p, real, reached); }

void pace_slip(Pacer& p, std::int64_t ns) {
    if (p.anchored) p.real_anchor += ns;
}

std::int64_t pace_behind(const Pacer& p, std::int64_t real, GameTime now) {
    if (!p.anchored) return 0;
    return std::max<std::int64_t>(0, real - pace_real_time(p, now));
}
