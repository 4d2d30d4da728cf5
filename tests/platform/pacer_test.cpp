#include <gtest/gtest.h>

#include "platform/machine/pacer.h"

namespace {

constexpr std::int64_t kMs = 1'000'000;
constexpr GameTime kUnitsPerMs = kUnitsPerSecond / 1000;

Pacer anchored_at_zero() {
    Pacer p;
    pace_begin(p, 0, 0, 1);
    return p;
}

TEST(Pacer, GameTimeFollowsTheClockAndAWaitEndsAMillisecondEarlyAtMost) {
    const Pacer p = anchored_at_zero();
    EXPECT_EQ(pace_real_time(p, kUnitsPerSecond), 1000 * kMs);
    EXPECT_EQ(pace_game_time(p, 20 * kMs), 20 * kUnitsPerMs);
    EXPECT_EQ(pace_reached(p, 20 * kMs, 0, 10 * kUnitsPerMs), 10 * kUnitsPerMs) << "never past the target";
    EXPECT_EQ(pace_reached(p, 5 * kMs, 8 * kUnitsPerMs, 10 * kUnitsPerMs), 8 * kUnitsPerMs) << "never back";
    EXPECT_FALSE(pace_due(p, 8 * kMs, 10 * kUnitsPerMs));
    EXPECT_TRUE(pace_due(p, 9 * kMs, 10 * kUnitsPerMs));
    // Ten hours on, not a nanosecond lost to the units.
    EXPECT_EQ(pace_real_time(p, 36000 * kUnitsPerSecond), 36000 * 1000 * kMs);
    EXPECT_EQ(pace_game_time(p, 36000 * 1000 * kMs), 36000 * kUnitsPerSecond);
}

// A wait begins `lag_ms` behind, after waits that ended `late_ms` late in
// all: the lag is caught up, or forgotten (the clock starts afresh at the
// game time reached).
TEST(Pacer, ALagIsCaughtUpTo100MsOfTheGamesOwnWorkAnd250MsInAll) {
    struct Case {
        int late_ms, lag_ms;
        bool forgotten;
    };
    const Case cases[] = {
        {0, 50, false},    {0, 100, false},  {0, 101, true},   // the game's own work
        {50, 150, false},  {50, 151, true},                    // partly late waits
        {150, 240, false}, {150, 250, false}, {150, 251, true}, {240, 245, false}, {240, 300, true},
    };
    for (const Case& c : cases) {
        Pacer p = anchored_at_zero();
        const GameTime now = 10 * kUnitsPerMs;  // the wait meant to end at 10 ms...
        pace_woke(p, 10 * kMs, (10 + c.late_ms) * kMs);  // ...ended late
        const std::int64_t real = (10 + c.lag_ms) * kMs;
        pace_begin(p, real, now, 1);
        const bool forgotten = p.real_anchor == real && p.game_anchor == now;
        EXPECT_EQ(forgotten, c.forgotten) << "late " << c.late_ms << " ms, lag " << c.lag_ms << " ms";
        EXPECT_EQ(pace_behind(p, real, now), forgotten ? 0 : c.lag_ms * kMs);
    }
}

TEST(Pacer, TheLateWakesCountOnlyTheLagTheyStillExplain) {
    Pacer p = anchored_at_zero();
    pace_woke(p, 10 * kMs, 200 * kMs);  // 190 ms late
    pace_woke(p, 300 * kMs, 299 * kMs); // early: nothing
    EXPECT_EQ(p.woke_late, 190 * kMs);
    // Half of it caught up by the next wait: only the rest still counts...
    pace_begin(p, 100 * kMs, 5 * 10 * kUnitsPerMs, 1);
    EXPECT_EQ(p.woke_late, 50 * kMs);
    // ...so 150 ms of the game's own work later the lag is forgotten.
    pace_begin(p, 300 * kMs, 100 * kUnitsPerMs, 1);
    EXPECT_EQ(p.real_anchor, 300 * kMs);
    EXPECT_EQ(p.woke_late, 0);
}

// An online machine that waited 40 ms for the room catches 30 of them up
// and gives 10 up for good; a pacer not yet anchored has nothing to give.
TEST(Pacer, AWaitForTheRoomIsCaughtUpButForWhatIsGivenUp) {
    Pacer p = anchored_at_zero();
    pace_woke(p, 0, 40 * kMs);
    pace_slip(p, 10 * kMs);
    const GameTime now = 10 * kUnitsPerMs;
    pace_begin(p, 50 * kMs, now, 1);
    EXPECT_EQ(p.real_anchor, 10 * kMs) << "not started afresh";
    EXPECT_EQ(pace_behind(p, 50 * kMs, now), 30 * kMs);
    Pacer fresh;
    pace_slip(fresh, 10 * kMs);
    EXPECT_EQ(fresh.real_anchor, 0);
}

TEST(Pacer, AFastReplayRunsFourTimesAsFastFromANewAnchorAndAHoldStartsAfresh) {
    Pacer p = anchored_at_zero();
    pace_begin(p, 10 * kMs, 10 * kUnitsPerMs, 4);
    EXPECT_EQ(p.real_anchor, 10 * kMs) << "a new speed starts afresh";
    EXPECT_EQ(pace_game_time(p, 20 * kMs), 50 * kUnitsPerMs);
    EXPECT_EQ(pace_real_time(p, 50 * kUnitsPerMs), 20 * kMs);
    pace_begin(p, 20 * kMs, 50 * kUnitsPerMs, 1);
    EXPECT_EQ(pace_game_time(p, 30 * kMs), 60 * kUnitsPerMs);

    // Held for a minute at 55 ms of game time: it goes on from there.
    pace_resume(p, 60'000 * kMs, 55 * kUnitsPerMs);
    EXPECT_EQ(pace_behind(p, 60'000 * kMs, 55 * kUnitsPerMs), 0);
    EXPECT_EQ(pace_real_time(p, 60 * kUnitsPerMs), 60'005 * kMs);
}

TEST(Pacer, APollWakesAtTheRefreshAndOtherWaitsAtTheirTarget) {
    const GameTime target = 1000;
    EXPECT_EQ(pace_wake(target, WaitKind::Poll), refresh_boundary_after(target - 1));
    EXPECT_EQ(pace_wake(refresh_boundary_after(0), WaitKind::Poll), refresh_boundary_after(0));
    EXPECT_EQ(pace_wake(target, WaitKind::Tone), target);
    EXPECT_EQ(pace_wake(target, WaitKind::Refresh), target);
    EXPECT_EQ(pace_behind(Pacer{}, 5 * kMs, 0), 0) << "nothing trails before the first wait";
}

}  // namespace
