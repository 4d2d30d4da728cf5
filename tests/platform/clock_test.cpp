/*
 * Checks the virtual clock: where refresh boundaries fall, how far waits move the time, and when a
 * changed screen is presented. Waiting for a refresh moves the headless clock to the next
 * boundary, and that crossing is what lets a raised version counter cause a present.
 */
#include "platform/machine/backend.h"
#include "platform_fixture.h"

using ClockTest = PlatformTest;

TEST(RefreshBoundary, SitsOnTheExactSixtiethGrid) {
    struct Case { GameTime t, boundary; };
    // Boundary k is k * 910000 / 60 rounded down, and the answer lies strictly after t: 15166
    // gives 30333.
    const Case cases[] = {
        {0, 15166}, {15165, 15166}, {15166, 30333}, {909999, 910000},
        {910000, 925166}, {60 * 910000 - 1, 60 * 910000},
    };
    for (const Case& c : cases) EXPECT_EQ(refresh_boundary_after(c.t), c.boundary) << "t=" << c.t;
}

TEST_F(ClockTest, SixtyRefreshWaitsTakeOneSecondExactly) {
    // Adding 15166 each time would end 4000 units short after 6000 waits.
    for (int i = 0; i < 60 * 100; ++i) wait_for_refresh();
    EXPECT_EQ(headless::now(), 100 * kUnitsPerSecond);
}

TEST_F(ClockTest, PresentsOnlyWhenSomethingChangedAndARefreshPassed) {
    wait_for_refresh();
    EXPECT_EQ(headless::presents(), 0);
    ++machine::screen.pixel_version;
    poll_key();  // no boundary crossed yet
    EXPECT_EQ(headless::presents(), 0);
    wait_for_refresh();
    EXPECT_EQ(headless::presents(), 1);
    wait_for_refresh();
    EXPECT_EQ(headless::presents(), 1);
    ++machine::screen.palette_version;
    wait_for_refresh();
    EXPECT_EQ(headless::presents(), 2);
}

TEST(WallClock, SecondsSinceMidnightIsWithinTheDay) {
    const double s = seconds_since_midnight();
    EXPECT_GE(s, 0.0);
    EXPECT_LT(s, 86401.0);  // a leap second may show as 60
}

// A program that never chose its backend stops at its first wait, saying so.
TEST_F(ClockTest, WithNoBackendChosenTheFirstWaitStopsTheProgram) {
    // The statement runs in a child process, so this process keeps its backend.
    EXPECT_DEATH(
        {
            use_backend(no_backend);
            poll_key();
        },
        "strandor: no backend chosen: call use_backend first");
    EXPECT_DEATH(
        {
            use_backend(no_backend);
            set_display_mode(DisplayMode::Graphics320);
        },
        "no backend chosen");
}
