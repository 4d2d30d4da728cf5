/*
 * Draws circles, arcs and wedges with draw_circle on the headless screen and checks the pixels
 * that result. A test draws in one colour, then measures with extent_of, which gives the bounding
 * box and count of that colour's pixels, or with headless::pixel at single points. Since extent_of
 * looks at the whole screen, the case loops clear it before each drawing. Angles are in radians
 * and grow counterclockwise while y grows downward, so a quarter turn points to a smaller y.
 */
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "platform/screen/screen.h"
#include "platform_fixture.h"
#include "screen_probe.h"

namespace {

constexpr double kPi = std::numbers::pi;

class CircleTest : public PlatformTest {
protected:
    void SetUp() override {
        // The override replaces the base SetUp, so the base has to be called by hand. It goes
        // first, and the mode chosen next is the one the tests see.
        PlatformTest::SetUp();
        set_display_mode(DisplayMode::Graphics320);
    }
};

}  // namespace

TEST_F(CircleTest, RadiusAndAspectGiveTheExtent) {
    struct Case { double radius; std::optional<double> aspect; int width, height; };
    const Case cases[] = {
        {30, 0.6, 61, 37},          // aspect up to 1: radius is horizontal
        {70, 12.0, 13, 141},        // above 1: radius is vertical
        {30, std::nullopt, 61, 51}, // default 213/256: vertical round(24.96)
        {30, 1.0, 61, 61},
        {0, std::nullopt, 1, 1},
        {0.4, 3.0, 1, 1},
        {2.5, 1.0, 5, 5},           // radius rounds half to even
        {10, 0.0, 21, 1},
        {10, 1e9, 1, 21},
        {20, -0.5, 41, 21},         // sign of the aspect is ignored
    };
    for (const Case& c : cases) {
        clear_screen();
        // Each axis spans twice its rounded radius plus one. Radius 70 at aspect 12 keeps 70
        // vertically, so 141 rows, and gets 70 / 12 = 5.83, rounded to 6, horizontally, so 13
        // columns.
        draw_circle(160, 100, c.radius, 14, std::nullopt, std::nullopt, c.aspect);
        const Extent e = extent_of(14);
        EXPECT_EQ(e.width(), c.width) << "radius " << c.radius << " aspect " << c.aspect.value_or(-1);
        EXPECT_EQ(e.height(), c.height) << "radius " << c.radius << " aspect " << c.aspect.value_or(-1);
        // Edges at 160 - r and 160 + r add up to 320 whatever r is, so the sum tests the centring
        // apart from the size. Rows do the same around 100.
        EXPECT_EQ(e.left + e.right, 320) << "centred";
        EXPECT_EQ(e.top + e.bottom, 200) << "centred";
    }
}

TEST_F(PlatformTest, DefaultAspectIsRoundOnTheLargeScreen) {
    set_display_mode(DisplayMode::Graphics640);
    // No aspect is passed, and the extent is equal both ways; in the 320 mode the default flattens
    // a circle to 213/256, so the default depends on the mode.
    draw_circle(320, 240, 100, 3);
    const Extent e = extent_of(3);
    EXPECT_EQ(e.width(), 201);
    EXPECT_EQ(e.height(), 201);
}

// A 4-way fill from the centre must never get out through the outline.
TEST_F(CircleTest, OutlineHoldsAFillForEveryRadiusAndAspect) {
    const double aspects[] = {0.05, 0.2, 0.37, 0.6, 213.0 / 256.0, 1.0, 1.3, 2.0, 4.5, 12.0};
    for (double aspect : aspects)
        for (int r = 0; r <= 90; ++r) {
            clear_screen();
            draw_circle(160, 100, r, 5, std::nullopt, std::nullopt, aspect);
            const Extent ring = extent_of(5);
            flood_fill(160, 100, 7, 5);
            const Extent inside = extent_of(7);
            // The box of the fill must lie strictly within the box of the ring. An empty fill also
            // passes: at radius 0 the ring is the centre pixel itself, so the fill starts on its
            // own border.
            ASSERT_TRUE(inside.count == 0 || (inside.left > ring.left && inside.right < ring.right &&
                                              inside.top > ring.top && inside.bottom < ring.bottom))
                << "radius " << r << " aspect " << aspect;
        }
}

TEST_F(CircleTest, ArcRunsCounterClockwiseFromStartToEnd) {
    struct Case { double start, end; bool right, upper, left, lower; };
    const Case cases[] = {
        {0, kPi / 2, true, true, false, false},
        {kPi / 2, kPi, false, true, true, false},
        {kPi, 3 * kPi / 2, false, false, true, true},
        {3 * kPi / 2, kPi / 2, true, true, false, true},  // past 0
    };
    for (const Case& c : cases) {
        clear_screen();
        // Aspect 1.0 puts the four probed points exactly 40 pixels from the centre. In the last
        // case the end is the smaller angle, so the arc runs on through 0 and touches bottom,
        // right and top, but not left.
        draw_circle(160, 100, 40, 9, c.start, c.end, 1.0);
        EXPECT_EQ(headless::pixel(200, 100) == 9, c.right) << c.start << ".." << c.end;
        EXPECT_EQ(headless::pixel(160, 60) == 9, c.upper) << c.start << ".." << c.end;
        EXPECT_EQ(headless::pixel(120, 100) == 9, c.left) << c.start << ".." << c.end;
        EXPECT_EQ(headless::pixel(160, 140) == 9, c.lower) << c.start << ".." << c.end;
        EXPECT_EQ(headless::pixel(160, 100), 0) << "no wedge lines";
    }
    clear_screen();
    draw_circle(160, 100, 40, 9, 3 * kPi / 2, kPi / 2, 1.0);
    EXPECT_GE(extent_of(9).left, 160);  // nothing of the left half
}

TEST_F(CircleTest, NegativeAnglesAddLinesFromTheCentre) {
    // The minus sign asks for the line and the size gives the angle: this is the arc from the top
    // to the left, with a radius line at both ends.
    draw_circle(160, 100, 40, 9, -kPi / 2, -kPi, 1.0);
    for (int i = 0; i <= 40; ++i) {
        EXPECT_EQ(headless::pixel(160, 100 - i), 9) << "up " << i;
        EXPECT_EQ(headless::pixel(160 - i, 100), 9) << "left " << i;
    }
    EXPECT_EQ(headless::pixel(170, 100), 0);

    clear_screen();
    // Going by the sign bit would draw a line to the right here, which the pixel at (170, 100)
    // would show.
    draw_circle(160, 100, 40, 9, -0.0, kPi / 2, 1.0);  // -0 is not negative
    EXPECT_EQ(headless::pixel(170, 100), 0);
    EXPECT_EQ(headless::pixel(160, 100), 0);
    EXPECT_EQ(headless::pixel(200, 100), 9);

    clear_screen();
    draw_circle(160, 100, 40, 9, kPi, -kPi / 2, 1.0);  // only the end has a line
    EXPECT_EQ(headless::pixel(160, 90), 9);
    EXPECT_EQ(headless::pixel(150, 100), 0);
}

TEST_F(CircleTest, AnglesBeyondAFullTurnCountAsOne) {
    draw_circle(160, 100, 40, 9, std::nullopt, std::nullopt, 0.7);
    const auto full = machine::screen.pixels;
    clear_screen();
    // 6.284 is just past a full turn, about 6.2832. Plain reduction to one turn would leave an arc
    // under 0.001 radian long, yet the whole ellipse must appear, pixel for pixel.
    draw_circle(160, 100, 40, 9, 0.0, 6.284, 0.7);
    EXPECT_EQ(machine::screen.pixels, full);
    clear_screen();
    // Both lines fall on row 100, because 20 sin(6.283) is about -0.004 and rounds to 0.
    draw_circle(160, 100, 20, 9, -6.283, -6.284);  // the last spike of a full turn
    for (int x = 160; x <= 180; ++x) EXPECT_EQ(headless::pixel(x, 100), 9) << x;
    EXPECT_EQ(extent_of(9).height(), 1);
}

TEST_F(CircleTest, TinyArcStillShowsItsEnd) {
    // The arc is 50 * 0.001 = 0.05 pixel long, so its ends share a pixel or touch, near (187, 58).
    draw_circle(160, 100, 50, 9, 1.0, 1.001, 1.0);
    const Extent e = extent_of(9);
    ASSERT_GE(e.count, 1);
    EXPECT_LE(e.count, 2);
    EXPECT_NEAR(e.left, 160 + 50 * std::cos(1.0), 1.0);
    EXPECT_NEAR(e.top, 100 - 50 * std::sin(1.0), 1.0);

    // Both ends joined to the centre: a spike pointing at the angle.
    clear_screen();
    draw_circle(160, 100, 50, 9, -1.0, -1.001, 1.0);
    for (int step = 0; step <= 50; step += 5) {
        const int x = static_cast<int>(std::lround(160 + step * std::cos(1.0)));
        const int y = static_cast<int>(std::lround(100 - step * std::sin(1.0)));
        // A column to either side is accepted, since the drawn line may round differently from the
        // point computed here.
        EXPECT_TRUE(headless::pixel(x, y) == 9 || headless::pixel(x + 1, y) == 9 || headless::pixel(x - 1, y) == 9)
            << "step " << step;
    }
    // Two lines of at most 51 pixels, centre included, leave no room for an arc that went the long
    // way round.
    EXPECT_LE(extent_of(9).count, 2 * 51);
}

TEST_F(CircleTest, AnyAngleDrawsWithoutTrouble) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    const double angles[] = {std::nan(""), inf, -inf, 1e300, -1e300, 7.0, -7.0, 0.0, -0.0, 1e-300};
    for (double a : angles)
        for (double b : angles) {
            clear_screen();
            draw_circle(160, 100, 30, 9, a, b);
            EXPECT_GE(extent_of(9).count, 1) << a << ".." << b;
        }
}

// Only the visible part of a huge circle costs time, so these return at once.
TEST_F(CircleTest, HugeRadiusDrawsItsVisiblePart) {
    // The circle's leftmost point is column 160. Over the 100 rows to the screen's edge it bends
    // by 100 * 100 / (2 * 1e9) = 0.000005 pixel, so it shows as a straight column.
    draw_circle(160 + 1e9, 100, 1e9, 9, std::nullopt, std::nullopt, 1.0);
    EXPECT_EQ(headless::pixel(160, 100), 9);
    EXPECT_EQ(headless::pixel(159, 100), 0);
    EXPECT_EQ(headless::pixel(161, 100), 0);
    const Extent e = extent_of(9);
    EXPECT_EQ(e.height(), 200);
    EXPECT_LE(e.width(), 2);

    clear_screen();
    draw_circle(160, 100, 1e15, 9, -1.0, -2.0);  // wedge lines cross the screen
    EXPECT_EQ(headless::pixel(160, 100), 9);
    // A ring far beyond the screen, and a negative radius, draw nothing.
    const auto before = machine::screen.pixels;
    draw_circle(160, 100, 1e300, 9);
    draw_circle(160, 100, -5, 11, std::nullopt, std::nullopt, std::nan(""));
    EXPECT_EQ(machine::screen.pixels, before);
}

// Where the sine of an end times the radius lies a hair above a half, a sine
// one bit low (as C libraries give for these two) puts the end a row over.
TEST_F(CircleTest, ArcEndsWhereTheExactSineRoundsTo) {
    struct Case { int radius; double start, end; int x, y, other_y; };
    constexpr double a = 0x1.417da4815ff39p-2, b = 0x1.f64c12e4810cep+1;
    const Case cases[] = {
        {41, a, a + 0.3, 199, 89, 90},  // 34 sin(a) = 10.500000000000002
        {47, b - 0.3, b, 127, 128, 127},  // 39 sin(b) = -27.500000000000004
        {47, b, b + 0.3, 127, 128, 127},
    };
    for (const Case& c : cases) {
        clear_screen();
        // The default aspect turns radius 41 into 34 rows. 34 sin(a), just above 10.5, rounds to
        // 11 and gives row 100 - 11 = 89; a slightly lower sine gives 10 and row 90. Angle b is
        // tried both as an end and as a start.
        draw_circle(160, 100, c.radius, 9, c.start, c.end);
        EXPECT_EQ(headless::pixel(c.x, c.y), 9) << "radius " << c.radius << " from " << c.start;
        EXPECT_EQ(headless::pixel(c.x, c.other_y), 0) << "radius " << c.radius << " from " << c.start;
    }
}
