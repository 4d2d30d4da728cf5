/*
 * Drives cpu_steer with scripted random numbers and reads back the heading it leaves in cycle 1. A
 * try takes a swerve draw, a side draw if it swerves, an attention draw, and a coin draw if it is
 * attentive and the pixel straight ahead is deadly. Another try follows while the way then chosen
 * is blocked, up to ten in one call. The number of draws depends on the branches taken, so each
 * script also proves which branches ran. Changing the order or number of draws in cpu_steer
 * therefore breaks these scripts, even where the final heading stays the same.
 */
#include <gtest/gtest.h>

#include <vector>

#include "game/cpu_steer.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "state/state.h"
#include "support/fixture.h"

namespace {

// Draws that stay well clear of every threshold.
constexpr double kNoSwerve = 0.0;   // round(0 x 200) = 0
constexpr double kSwerve = 0.999;   // round(199.8) = 200 > 198
constexpr double kAttentive = 0.0;  // round(0 x 100) = 0
constexpr double kAsleep = 0.999;   // round(99.9) = 100 > 90
constexpr double kLeft = 0.0;       // round(1.0) = 1, as coin or swerve side below
constexpr double kRight = 0.9;      // round(1.9) = 2
constexpr double kSentinel = 0.123456;

struct Dir {
    int dx, dy;
    bool operator==(const Dir&) const = default;
};

// Cycle 1 is the computer player in every test, at (100, 50) heading right. The y axis grows
// downwards, so a left turn from there leads to (0, -1), which is up.
class CpuSteerTest : public HeadlessTest {
protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        set_display_mode(DisplayMode::Graphics320);
        game.current_cycle = 1;
        game.cycle_state[1] = Cpu;
        place(100, 50, 1, 0);
    }

    void place(int x, int y, int dx, int dy) {
        game.cycle_x[1] = static_cast<i16>(x);
        game.cycle_y[1] = static_cast<i16>(y);
        game.cycle_dx[1] = static_cast<i16>(dx);
        game.cycle_dy[1] = static_cast<i16>(dy);
    }

    Dir dir() const { return {game.cycle_dx[1], game.cycle_dy[1]}; }

    // Runs cpu_steer on the scripted draws and checks that it took exactly
    // those: the next draw must be the sentinel behind them.
    void steer(std::vector<double> draws) {
        // If cpu_steer takes too few draws, next_random returns a scripted one; if it takes too
        // many, the sentinel is already gone. Either way the check fails. The value must differ
        // from all the draws in the scripts.
        draws.push_back(kSentinel);
        headless::script_random(draws);
        cpu_steer();
        EXPECT_EQ(next_random(), kSentinel) << "cpu_steer took a different number of draws";
    }

    // Headings run along one axis only, so four neighbours are enough to block every way out.
    void box_in(int x, int y, int color) {
        set_pixel(x + 1, y, color);
        set_pixel(x - 1, y, color);
        set_pixel(x, y + 1, color);
        set_pixel(x, y - 1, color);
    }
};

TEST_F(CpuSteerTest, FreeWayKeepsTheDirection) {
    steer({kNoSwerve, kAttentive});
    EXPECT_EQ(dir(), (Dir{1, 0}));
}

// What lies on the pixel ahead, with the states and switch that matter.
struct AheadCase {
    const char* what;
    int color;
    int other_state;  // cycle_state of cycle 2
    int self_hit_on;
    bool deadly;
};

class CpuSteerAhead : public CpuSteerTest, public ::testing::WithParamInterface<AheadCase> {};

// The coin is drawn only for a deadly pixel, so the free cases would fail on the draw count even
// if a needless turn happened to end in the old heading.
TEST_P(CpuSteerAhead, TurnsByTheCoinOnlyWhenDeadly) {
    const AheadCase& c = GetParam();
    game.cycle_state[2] = static_cast<i16>(c.other_state);
    game.settings.self_hit_on = static_cast<i16>(c.self_hit_on);
    set_pixel(101, 50, c.color);
    if (c.deadly) {
        steer({kNoSwerve, kAttentive, kRight});
        EXPECT_EQ(dir(), (Dir{0, 1})) << c.what;
    } else {
        steer({kNoSwerve, kAttentive});
        EXPECT_EQ(dir(), (Dir{1, 0})) << c.what;
    }
}

// Cases come in pairs that differ in one value. The trail of cycle 2 is deadly only while its
// state is not 0, and switching self-hit off frees the cycle's own trail but not that of another.
INSTANTIATE_TEST_SUITE_P(
    Pixels, CpuSteerAhead,
    ::testing::Values(AheadCase{"obstacle", 7, 1, 1, true},
                      AheadCase{"live trail of cycle 2", 2, 1, 1, true},
                      AheadCase{"trail of an exploded cycle 2", 2, 0, 1, false},
                      AheadCase{"own trail, self-hit on", 1, 1, 1, true},
                      AheadCase{"own trail, self-hit off", 1, 1, 0, false},
                      AheadCase{"another cycle's trail, self-hit off", 2, 1, 0, true},
                      AheadCase{"head marker", 8, 1, 1, false},
                      AheadCase{"grid", 5, 1, 1, false},
                      AheadCase{"border line", 6, 1, 1, false}));

// A left turn maps (dx, dy) to (dy, -dx) and a right turn to (-dy, dx). Heading down, (0, 1), left
// gives (1, 0).
TEST_F(CpuSteerTest, CoinPicksLeftOrRightInEveryDirection) {
    struct Case { Dir before; double coin; Dir after; };
    const Case cases[] = {
        {{1, 0}, kLeft, {0, -1}},  {{1, 0}, kRight, {0, 1}},
        {{-1, 0}, kLeft, {0, 1}},  {{-1, 0}, kRight, {0, -1}},
        {{0, 1}, kLeft, {1, 0}},   {{0, 1}, kRight, {-1, 0}},
        {{0, -1}, kLeft, {-1, 0}}, {{0, -1}, kRight, {1, 0}},
        {{1, 0}, 0.5, {0, 1}},  // round(1.5) is 2
    };
    for (const Case& c : cases) {
        // An obstacle from an earlier case could block the new way and cause another try. The
        // fifth case turns to face (101, 50), where the first one put its obstacle.
        clear_screen();
        place(100, 50, c.before.dx, c.before.dy);
        set_pixel(100 + c.before.dx, 50 + c.before.dy, 7);
        steer({kNoSwerve, kAttentive, c.coin});
        EXPECT_EQ(dir(), c.after) << c.before.dx << "," << c.before.dy << " coin " << c.coin;
    }
}

// The side is round(r), 1 for left and 0 for right, while the coin is round(1 + r), 1 for left and
// 2 for right. The same draw can thus mean opposite turns: 0.0 is left as a coin but right as a
// side.
TEST_F(CpuSteerTest, RandomSwerveOnAFreeWay) {
    steer({kSwerve, 0.9, kAttentive});  // round(0.9) = 1: left
    EXPECT_EQ(dir(), (Dir{0, -1}));
    place(100, 50, 1, 0);
    steer({kSwerve, 0.5, kAttentive});  // round(0.5) = 0: right
    EXPECT_EQ(dir(), (Dir{0, 1}));
}

// Halves round to the even number, which puts the edges just above the .5 points: 90.5 becomes 90
// and still counts as attentive, 198.5 becomes 198 and does not swerve.
TEST_F(CpuSteerTest, DrawsOnEitherSideOfEveryThreshold) {
    struct Case {
        const char* what;
        bool obstacle_ahead;
        std::vector<double> draws;
        Dir after;
    };
    const Case cases[] = {
        {"0.905: round(90.5) = 90, attentive", true, {kNoSwerve, 0.905, kLeft}, {0, -1}},
        {"0.91: 91, asleep, the next try sees it", true,
         {kNoSwerve, 0.91, kNoSwerve, kAttentive, kRight}, {0, 1}},
        {"0.9925: round(198.5) = 198, no swerve", false, {0.9925, kAttentive}, {1, 0}},
        {"0.995: 199, swerves (to the left)", false, {0.995, 0.9, kAttentive}, {0, -1}},
        {"swerve side 0.4999: right", false, {kSwerve, 0.4999, kAttentive}, {0, 1}},
        {"swerve side 0.5: round(0.5) = 0, right", false, {kSwerve, 0.5, kAttentive}, {0, 1}},
        {"swerve side 0.5001: left", false, {kSwerve, 0.5001, kAttentive}, {0, -1}},
        {"coin 0.4999: round(1.4999) = 1, left", true, {kNoSwerve, kAttentive, 0.4999}, {0, -1}},
        {"coin 0.5: round(1.5) = 2, right", true, {kNoSwerve, kAttentive, 0.5}, {0, 1}},
        {"coin 0.5001: right", true, {kNoSwerve, kAttentive, 0.5001}, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();  // heading right from (100, 50), no draws left over from the case before
        if (c.obstacle_ahead) set_pixel(101, 50, 7);
        steer(c.draws);
        EXPECT_EQ(dir(), c.after);
    }
}

// The first try looks at (101, 50), which is free, so it draws no coin. The swerved heading is
// then found blocked, and the second try starts from it: left from up is (-1, 0).
TEST_F(CpuSteerTest, SwerveIntoDangerIsFollowedByAnotherTry) {
    set_pixel(100, 49, 7);  // above: the swerve to the left runs into it
    steer({kSwerve, 0.9, kAttentive, kNoSwerve, kAttentive, kLeft});
    EXPECT_EQ(dir(), (Dir{-1, 0}));
}

// The coin turns from the heading held before the swerve. Applied to the swerved heading (0, -1),
// a right turn would give (1, 0) instead of (0, 1).
TEST_F(CpuSteerTest, CoinReplacesTheSwerve) {
    set_pixel(101, 50, 7);
    steer({kSwerve, 0.9, kAttentive, kRight});
    EXPECT_EQ(dir(), (Dir{0, 1}));
}

// The sleeping try draws no coin, yet the obstacle is still found afterwards and brings on the
// second try.
TEST_F(CpuSteerTest, InattentionInOneTryIsCaughtByTheNext) {
    set_pixel(101, 50, 7);
    steer({kNoSwerve, kAsleep, kNoSwerve, kAttentive, kLeft});
    EXPECT_EQ(dir(), (Dir{0, -1}));
}

// Ten tries of two draws each use up the limit without one coin, so the heading never changes.
TEST_F(CpuSteerTest, InattentionInEveryTryDrivesOnIntoIt) {
    set_pixel(101, 50, 7);
    std::vector<double> draws;
    for (int i = 0; i < 10; ++i) draws.insert(draws.end(), {kNoSwerve, kAsleep});
    steer(draws);
    EXPECT_EQ(dir(), (Dir{1, 0}));
}

TEST_F(CpuSteerTest, DeadEndStopsAfterTenTries) {
    // A trail blocks only while its cycle is in play, so cycle 3 needs a state for colour 3 to be
    // a wall.
    game.cycle_state[3] = Human;
    for (int wall : {7, 3}) {  // obstacles, or a live trail of cycle 3
        clear_screen();
        place(100, 50, 1, 0);
        box_in(100, 50, wall);
        std::vector<double> draws;
        for (int i = 0; i < 10; ++i) draws.insert(draws.end(), {kNoSwerve, kAttentive, kLeft});
        steer(draws);
        // Ten left turns: two and a half turns round, facing back.
        EXPECT_EQ(dir(), (Dir{-1, 0})) << "walled in by colour " << wall;
    }
}

// With walls on, the wall is drawn in the obstacle colour along x = 311, so the pixel ahead of x =
// 310 is seen like any other obstacle.
TEST_F(CpuSteerTest, TurnsAwayOneStepBeforeTheWall) {
    game.settings.walls_on = 1;
    draw_box(1, 1, 311, 151, 7);
    place(310, 80, 1, 0);
    steer({kNoSwerve, kAttentive, kLeft});
    EXPECT_EQ(dir(), (Dir{0, -1}));
}

TEST_F(CpuSteerTest, DoesNotLookAcrossTheWrap) {
    // Each cycle would wrap onto an obstacle; the pixel it looks at is the
    // border line (or beyond it), which is free.
    draw_box(0, 0, 312, 152, 6);
    struct Case { int x, y, dx, dy, wrap_x, wrap_y; };
    const Case cases[] = {
        {311, 80, 1, 0, 1, 80}, {1, 80, -1, 0, 311, 80},
        {100, 151, 0, 1, 100, 1}, {100, 1, 0, -1, 100, 151},
        {0, 80, -1, 0, 311, 80},  // a head left on the border line: off screen ahead
    };
    for (const Case& c : cases) {
        set_pixel(c.wrap_x, c.wrap_y, 7);
        place(c.x, c.y, c.dx, c.dy);
        // Two draws are all a free way takes. Looking across the wrap would find the obstacle and
        // ask for a coin.
        steer({kNoSwerve, kAttentive});
        EXPECT_EQ(dir(), (Dir{c.dx, c.dy})) << c.x << "," << c.y;
        set_pixel(c.wrap_x, c.wrap_y, 0);
    }
}

// The tones fall from 1000 to 100 in steps of 100, each lasting 0.04 of a tick.
TEST_F(CpuSteerTest, TurnSoundOnlyInTheFirstTry) {
    game.settings.sound_on = 1;
    set_pixel(101, 50, 7);
    steer({kNoSwerve, kAttentive, kLeft});
    const auto& log = headless::tone_log();
    ASSERT_EQ(log.size(), 10u);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(log[i].frequency, 1000 - 100 * i);
        EXPECT_EQ(log[i].end - log[i].start, kUnitsPerTick * 4 / 100);
    }

    // Asleep in the first try, turning in the second: silent.
    headless::reset();
    // The reset has emptied the tone log, so the ten tones above no longer count. Mode, heading
    // and obstacle are set up again for the second run.
    set_display_mode(DisplayMode::Graphics320);
    place(100, 50, 1, 0);
    set_pixel(101, 50, 7);
    steer({kNoSwerve, kAsleep, kNoSwerve, kAttentive, kLeft});
    EXPECT_EQ(dir(), (Dir{0, -1}));
    EXPECT_TRUE(headless::tone_log().empty());
}

// Every try here swerves and then turns by the coin, so neither kind of turn may sound. The switch
// is not set in the test, which relies on the fixture leaving it off.
TEST_F(CpuSteerTest, NoTurnSoundWithSoundOff) {
    box_in(100, 50, 7);
    std::vector<double> draws;
    for (int i = 0; i < 10; ++i) draws.insert(draws.end(), {kSwerve, 0.9, kAttentive, kLeft});
    steer(draws);
    EXPECT_TRUE(headless::tone_log().empty());
}

}  // namespace
