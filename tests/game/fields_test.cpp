#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "game/fields.h"
#include "game/spike.h"
#include "game/match.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "state/state.h"
#include "support/fixture.h"

namespace {

constexpr int kWidth = 320, kHeight = 200;

std::vector<int> snapshot() {
    std::vector<int> pixels(kWidth * kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) pixels[y * kWidth + x] = headless::pixel(x, y);
    return pixels;
}

struct Changed {
    int count = 0;
    int not_obstacle = 0;   // changed to anything but 7
    int outside = 0;        // changed outside x 1..311, y 1..151
    int x_min = kWidth, x_max = -1, y_min = kHeight, y_max = -1;
};

Changed diff(const std::vector<int>& before) {
    Changed c;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const int p = headless::pixel(x, y);
            if (p == before[y * kWidth + x]) continue;
            ++c.count;
            if (p != 7) ++c.not_obstacle;
            if (x < 1 || x > 311 || y < 1 || y > 151) ++c.outside;
            c.x_min = std::min(c.x_min, x);
            c.x_max = std::max(c.x_max, x);
            c.y_min = std::min(c.y_min, y);
            c.y_max = std::max(c.y_max, y);
        }
    return c;
}

class FieldsTest : public HeadlessTest {
protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        set_display_mode(DisplayMode::Graphics320);
    }
    void playable_view() { set_view(1, 1, 311, 151, ViewOrigin::Relative); }

    // Runs field f's pattern on the given draws (repeated to cover every draw).
    Changed run_scripted(int f, std::vector<double> draws, int repeat) {
        std::vector<double> all;
        for (int i = 0; i < repeat; ++i) all.insert(all.end(), draws.begin(), draws.end());
        headless::script_random(all);
        const auto before = snapshot();
        playable_view();
        draw_field_pattern(f);
        reset_view();
        return diff(before);
    }
};

TEST_F(FieldsTest, EveryPatternDrawsOnlyObstaclesInsideThePlayableArea) {
    for (int f = SpacedSquares; f <= Spluts; ++f) {
        int reached_edge = 0;
        for (int seed = 1; seed <= 12; ++seed) {
            clear_screen();
            // A grid under the pattern, as in a real round: every pixel a
            // pattern touches must become 7 whatever was there.
            for (int x = 1; x <= 311; x += 10) draw_line(x, 1, x, 150, 5);
            for (int y = 1; y <= 151; y += 10) draw_line(1, y, 311, y, 5);
            draw_box(0, 0, 312, 152, 6);
            seed_random(seed * 7919.0);
            const auto before = snapshot();
            playable_view();
            draw_field_pattern(f);
            reset_view();
            const Changed c = diff(before);
            EXPECT_GT(c.count, 0) << kFieldNames[f] << " seed " << seed;
            EXPECT_EQ(c.not_obstacle, 0) << kFieldNames[f] << " seed " << seed;
            EXPECT_EQ(c.outside, 0) << kFieldNames[f] << " seed " << seed;
            if (c.x_min == 1 || c.y_min == 1 || c.x_max == 311 || c.y_max == 151) ++reached_edge;
        }
        // These patterns can stick out of the window; over a dozen fields
        // some of them do, so the clipping above was really exercised.
        const bool sticks_out = f == FullSquares || f == Inkblots || f == CircleFrags ||
                                f == Boxes || f == Straw || f == Spluts;
        if (sticks_out) {
            EXPECT_GT(reached_edge, 0) << kFieldNames[f];
        }
    }
}

TEST_F(FieldsTest, EmptyFieldDrawsNothing) {
    EXPECT_EQ(run_scripted(EmptyField, {}, 0).count, 0);
}

TEST_F(FieldsTest, SquaresLandOnTheGrid) {
    // 0.999 gives a = 30, b = 14 (the last cell); 0.0 gives a = b = 0.
    struct Case {
        const char* what;
        int field;
        double draw;
        int x1, y1, x2, y2;  // screen pixels of the one square drawn 30 times
    };
    const Case cases[] = {
        {"spaced, last cell", SpacedSquares, 0.999, 302, 142, 310, 150},
        {"spaced, first cell", SpacedSquares, 0.0, 2, 2, 10, 10},
        {"full, last cell", FullSquares, 0.999, 300, 140, 310, 150},
        {"full, first cell, cut at the window", FullSquares, 0.0, 1, 1, 10, 10},
    };
    for (const Case& c : cases) {
        clear_screen();
        const Changed d = run_scripted(c.field, {c.draw}, 60);
        EXPECT_EQ(d.count, (c.x2 - c.x1 + 1) * (c.y2 - c.y1 + 1)) << c.what;
        EXPECT_EQ(d.x_min, c.x1) << c.what;
        EXPECT_EQ(d.y_min, c.y1) << c.what;
        EXPECT_EQ(d.x_max, c.x2) << c.what;
        EXPECT_EQ(d.y_max, c.y2) << c.what;
        EXPECT_EQ(d.not_obstacle, 0) << c.what;
    }
}

TEST_F(FieldsTest, InkblotOfRadiusZeroIsOnePixel) {
    // x = round(154.5) = 154, y = round(74.5) = 74, r = 0.
    const Changed d = run_scripted(Inkblots, {0.5, 0.5, 0.0}, 15);
    EXPECT_EQ(d.count, 1);
    EXPECT_EQ(headless::pixel(155, 75), 7);
}

TEST_F(FieldsTest, InkblotAtTheEdgeIsFilledAndCut) {
    // Centre (309, 74), radius 30: most of the blot lies beyond the window.
    const Changed d = run_scripted(Inkblots, {0.99999, 0.5, 0.99999}, 15);
    EXPECT_EQ(d.outside, 0);
    EXPECT_EQ(d.not_obstacle, 0);
    EXPECT_EQ(d.x_max, 311);
    for (int x = 290; x <= 311; ++x) EXPECT_EQ(headless::pixel(x, 75), 7) << x;
    EXPECT_EQ(headless::pixel(312, 75), 0);
}

TEST_F(FieldsTest, SandTakesXBeforeY) {
    // x = 0.1 x 309 = 30.9 -> 31, y = 0.9 x 149 = 134.1 -> 134.
    const Changed d = run_scripted(Sand, {0.1, 0.9}, 100);
    EXPECT_EQ(d.count, 1);
    EXPECT_EQ(headless::pixel(32, 135), 7);
}

TEST_F(FieldsTest, SpikePointsAlongItsAngle) {
    struct Case { long a; int x, y; };  // a pixel on the spike's line
    // Radius 15: 15 across, round(15 x 213 / 256) = 12 up and down.
    const Case cases[] = {
        {0, 110, 50}, {1571, 100, 42}, {3142, 90, 50}, {4712, 100, 58},
        {6283, 110, 50},  // ends just past the full turn
    };
    for (const Case& c : cases) {
        clear_screen();
        draw_spike(100, 50, 15, c.a, 7);
        EXPECT_EQ(headless::pixel(c.x, c.y), 7) << "a = " << c.a;
        // The opposite side stays empty: one spike, not a ray through the centre.
        EXPECT_EQ(headless::pixel(200 - c.x, 100 - c.y), 0) << "a = " << c.a;
    }
}

TEST_F(FieldsTest, PickFieldRetriesUntilAnEnabledField) {
    game.settings.track_enabled[Spluts] = 1;
    // round(0 x 11) = 0 and round(0.5 x 11) = 6 are off; 0.99 gives 11.
    headless::script_random({0.0, 0.5, 0.99, 0.25});
    pick_field();
    EXPECT_EQ(game.round_field, Spluts);
    EXPECT_EQ(next_random(), 0.25);
}

TEST_F(FieldsTest, PickFieldWithNoFieldAtOneEnablesTheEmptyField) {
    headless::script_random({0.0});
    pick_field();
    EXPECT_EQ(game.settings.track_enabled[EmptyField], 1);
    EXPECT_EQ(game.round_field, EmptyField);

    // A hand-edited 2 is not 1, so the empty field is enabled too, but the
    // draw takes any field that is not 0.
    reset_game_state();
    game.settings.track_enabled[Sand] = 2;
    headless::script_random({0.4});  // round(4.4) = 4: field 5
    pick_field();
    EXPECT_EQ(game.settings.track_enabled[EmptyField], 1);
    EXPECT_EQ(game.round_field, Sand);
}

TEST_F(FieldsTest, EndFieldsComeUpHalfAsOften) {
    for (int f = 1; f <= kFieldCount; ++f) game.settings.track_enabled[f] = 1;
    seed_random(12345);
    constexpr int kDraws = 44000;  // 2000 expected for fields 1 and 12, 4000 for the rest
    std::array<int, kFieldCount + 1> hits{};
    for (int i = 0; i < kDraws; ++i) {
        pick_field();
        ASSERT_GE(game.round_field, 1);
        ASSERT_LE(game.round_field, kFieldCount);
        ++hits[game.round_field];
    }
    for (int f = 1; f <= kFieldCount; ++f) {
        const double p = (f == 1 || f == kFieldCount) ? 1.0 / 22 : 2.0 / 22;
        const double expected = kDraws * p;
        const double sigma = std::sqrt(kDraws * p * (1 - p));
        // Six standard deviations; a uniform draw would put fields 1 and 12
        // some 38 of them off.
        EXPECT_NEAR(hits[f], expected, 6 * sigma) << kFieldNames[f];
    }
}

}  // namespace
