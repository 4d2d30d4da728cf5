#include "platform/platform.h"
#include "platform_fixture.h"
#include "screen_probe.h"

namespace {

class FloodFillTest : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        set_display_mode(DisplayMode::Graphics320);
    }
};

}  // namespace

TEST_F(FloodFillTest, PaintsUpToTheBorderIndex) {
    draw_line(15, 5, 15, 40, 6);  // other colours block nothing
    draw_box(10, 10, 30, 30, 4);
    set_pixel(20, 20, 9);
    flood_fill(20, 20, 7, 4);
    EXPECT_EQ(extent_of(7).count, 19 * 19);
    EXPECT_EQ(extent_of(7).left, 11);
    EXPECT_EQ(extent_of(7).bottom, 29);
    EXPECT_EQ(extent_of(4).count, 80);
    EXPECT_EQ(headless::pixel(15, 8), 6);
}

TEST_F(FloodFillTest, LeaksThroughAGapButNotACorner) {
    draw_box(10, 10, 30, 30, 4);
    set_pixel(30, 20, 0);
    flood_fill(20, 20, 7, 4);
    EXPECT_EQ(headless::pixel(0, 0), 7);
    EXPECT_EQ(headless::pixel(319, 199), 7);

    clear_screen();
    // A diamond: only diagonal joins, which a 4-way fill cannot cross.
    for (int i = 0; i <= 10; ++i) {
        set_pixel(110 + i, 50 + i, 4), set_pixel(120 - i, 60 + i, 4);
        set_pixel(110 - i, 70 - i, 4), set_pixel(100 + i, 60 - i, 4);
    }
    flood_fill(110, 60, 7, 4);
    const Extent e = extent_of(7);
    EXPECT_GT(e.count, 0);
    EXPECT_GT(e.left, 100);
    EXPECT_LT(e.right, 120);
    EXPECT_EQ(headless::pixel(0, 0), 0);
}

TEST_F(FloodFillTest, WithoutABorderThePaintIsTheBorder) {
    draw_box(10, 10, 30, 30, 7);
    flood_fill(20, 20, 7);
    EXPECT_EQ(extent_of(7).count, 21 * 21);
    EXPECT_EQ(headless::pixel(5, 5), 0);
}

TEST_F(FloodFillTest, StartOnTheBorderOrOutsideTheViewDoesNothing) {
    draw_box(10, 10, 30, 30, 4);
    flood_fill(10, 20, 7, 4);
    set_view(50, 50, 100, 100, ViewOrigin::Screen);
    flood_fill(20, 20, 7, 4);
    flood_fill(1e12, -1e12, 7, 4);
    EXPECT_EQ(extent_of(7).count, 0);
}

TEST_F(FloodFillTest, StaysInsideTheView) {
    set_view(50, 40, 100, 90, ViewOrigin::Relative);
    flood_fill(10, 10, 3);
    const Extent e = extent_of(3);
    EXPECT_EQ(e.count, 51 * 51);
    EXPECT_EQ(e.left, 50);
    EXPECT_EQ(e.top, 40);
}

// Walls with the gap at alternating ends: the fill has to turn back on
// every row, so a seed lost between spans shows as an unpainted corridor.
TEST_F(FloodFillTest, FollowsAWindingCorridor) {
    for (int y = 1; y < 196; y += 2) {
        const bool gap_right = (y / 2) % 2 == 0;
        draw_line(gap_right ? 0 : 1, y, gap_right ? 318 : 319, y, 4);
    }
    // Pockets below the last corridor, each to be found from its row.
    for (int x = 1; x < 320; x += 2) draw_line(x, 197, x, 199, 4);
    flood_fill(0, 0, 7, 4);
    EXPECT_EQ(extent_of(7).count, 320 * 200 - extent_of(4).count);
}
