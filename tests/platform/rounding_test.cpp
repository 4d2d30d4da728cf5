#include <cmath>
#include <limits>

#include "platform/platform.h"
#include "platform_fixture.h"

TEST(RoundHalfEven, HalvesGoToTheEvenNeighbour) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr long limit = 1L << 52;
    struct Case { double in; long out; };
    const Case cases[] = {
        {0.5, 0}, {1.5, 2}, {2.5, 2}, {3.5, 4}, {-0.5, 0}, {-1.5, -2}, {-2.5, -2},
        {0.49999999999999994, 0}, {2.5000001, 3}, {-3.7, -4}, {7.0, 7}, {-0.0, 0},
        {4503599627370495.5, 4503599627370496}, {1e300, limit}, {-1e300, -limit},
        {inf, limit}, {-inf, -limit}, {std::nan(""), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(round_half_even(c.in), c.out) << "in=" << c.in;
}

TEST_F(PlatformTest, DrawingRoundsRealCoordinatesHalfEven) {
    set_display_mode(DisplayMode::Graphics320);
    set_pixel(2.5, 3.5, 9);
    set_pixel(10.5, 10.5001, 10);
    EXPECT_EQ(headless::pixel(2, 4), 9);
    EXPECT_EQ(headless::pixel(10, 11), 10);
    EXPECT_EQ(get_pixel(1.5, 4.4), 9);
    EXPECT_EQ(get_pixel(3.5, 4.0), 0);
}

// a * b + c is rounded twice, as in the browser: fused into one rounding, as
// compilers do where the target has FMA, it would give other pixels there.
TEST(Rounding, AProductIsRoundedBeforeItIsAdded) {
    volatile double a = 1 + 0x1p-30, b = 1 - 0x1p-30, c = -1;
    EXPECT_EQ(a * b + c, 0.0);  // fused: -2^-60
}
