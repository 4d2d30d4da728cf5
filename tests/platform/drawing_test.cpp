/*
 * Checks pixels, lines, boxes, views and mode switches on the headless screen. Drawing calls and
 * get_pixel take coordinates through the current view, while headless::pixel and extent_of are
 * used to look at the screen itself, so a test can tell where a drawing really landed. The view,
 * the last point and the pixels are shared state that outlives a call, which is why tests clear
 * the screen or reset the view between steps.
 */
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "platform/screen/screen.h"
#include "platform_fixture.h"
#include "screen_probe.h"

namespace {

class DrawingTest : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        set_display_mode(DisplayMode::Graphics320);
    }
};

// Returns a copy, so later drawing leaves an earlier snapshot as it was.
std::vector<std::uint8_t> snapshot() { return machine::screen.pixels; }

}  // namespace

TEST_F(DrawingTest, ModeSwitchAndClearResetScreenState) {
    fill_box(0, 0, 319, 199, 3);
    set_text_position(5, 5);
    // The text position and the view are moved off their defaults first, so that the mode switch
    // has something to reset.
    set_view(10, 10, 20, 20, ViewOrigin::Relative);
    const auto mode_version = machine::screen.mode_version;
    set_display_mode(DisplayMode::Graphics640);
    const ScreenModel& s = machine::screen;
    EXPECT_EQ(s.width, 640);
    EXPECT_EQ(s.height, 480);
    EXPECT_EQ(s.mode_version, mode_version + 1);
    EXPECT_EQ(extent_of(0).count, 640 * 480);
    EXPECT_EQ(s.text_row, 1);
    EXPECT_EQ(s.text_column, 1);
    // get_pixel gives -1 outside the view, so reading 0 in the far corner shows that the small
    // window is gone.
    EXPECT_EQ(get_pixel(639, 479), 0);  // whole-screen view again, origin (0, 0)

    fill_box(0, 0, 639, 479, 3);
    set_text_position(5, 5);
    clear_screen();
    EXPECT_EQ(extent_of(0).count, 640 * 480);
    EXPECT_EQ(s.text_row, 1);
    EXPECT_EQ(s.text_column, 1);
}

TEST_F(DrawingTest, LinesIncludeBothEndsAndStayConnected) {
    struct Case { int x1, y1, x2, y2; };
    const Case cases[] = {
        {10, 10, 20, 15}, {20, 15, 10, 10}, {5, 50, 5, 10}, {0, 0, 319, 0},
        {100, 100, 100, 100}, {30, 30, 33, 190}, {300, 5, 7, 190}, {50, 50, 60, 60},
    };
    for (const Case& c : cases) {
        clear_screen();
        draw_line(c.x1, c.y1, c.x2, c.y2, 12);
        const Extent e = extent_of(12);
        const int dx = std::abs(c.x2 - c.x1), dy = std::abs(c.y2 - c.y1);
        // A line has one pixel per step of its longer axis, both ends included: (30, 30) to (33,
        // 190) has dx 3 and dy 160, so 161 pixels in a box 4 wide and 161 high.
        EXPECT_EQ(e.count, std::max(dx, dy) + 1) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
        EXPECT_EQ(e.width(), dx + 1);
        EXPECT_EQ(e.height(), dy + 1);
        EXPECT_EQ(headless::pixel(c.x1, c.y1), 12);
        EXPECT_EQ(headless::pixel(c.x2, c.y2), 12);
        // One pixel in every step along the long axis, touching the one before.
        const bool x_long = dx >= dy;
        const int first = x_long ? e.left : e.top, last = x_long ? e.right : e.bottom;
        int before = 0;
        for (int p = first; p <= last; ++p) {
            std::vector<int> across;
            // Scans the whole row or column at right angles to the long axis, so a stray pixel far
            // from the line is found too.
            for (int q = 0; q < (x_long ? 200 : 320); ++q)
                if (headless::pixel(x_long ? p : q, x_long ? q : p) == 12) across.push_back(q);
            // This must stop the test on failure, because across[0] is read below and an empty
            // list has no such element.
            ASSERT_EQ(across.size(), 1u)
                << "step " << p << " of " << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
            if (p > first) {
                EXPECT_LE(std::abs(across[0] - before), 1) << "step " << p;
            }
            before = across[0];
        }
    }
}

TEST_F(DrawingTest, FarOffLinesAreClippedNotWalked) {
    // Walking this line pixel by pixel would take 2e12 steps for the 320 that show.
    draw_line(-1e12, 100, 1e12, 100, 4);
    EXPECT_EQ(extent_of(4).count, 320);
    draw_line(-1e15, -1e15, 1e15, 1e15, 5);
    for (int i = 0; i < 200; ++i) ASSERT_EQ(headless::pixel(i, i), 5) << i;
    // Nothing is checked about colour 6; the call only has to return when given infinite and NaN
    // ends.
    draw_line(1e300, -1e300, std::numeric_limits<double>::infinity(), std::nan(""), 6);
    draw_line(-5000, 300, 5000, 300, 7);  // entirely below the screen
    EXPECT_EQ(extent_of(7).count, 0);
}

TEST_F(DrawingTest, ClippedLineKeepsTheSamePixels) {
    struct Case { double x1, y1, x2, y2; };
    const Case cases[] = {{-50, 10, 400, 150}, {310, -90, 15, 260}, {-1000, 199, 1319, 0}, {3, -7000, 250, 9000}};
    for (const Case& c : cases) {
        clear_screen();
        draw_line(c.x1, c.y1, c.x2, c.y2, 9);
        const auto whole = snapshot();
        clear_screen();
        // The Screen origin clips without moving coordinates, so the second call describes the
        // same line as the first. Clipping that restarted the line at the window's edge with a
        // rounded point could shift pixels inside it.
        set_view(40, 30, 200, 170, ViewOrigin::Screen);
        draw_line(c.x1, c.y1, c.x2, c.y2, 9);
        reset_view();
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x) {
                const bool inside = x >= 40 && x <= 200 && y >= 30 && y <= 170;
                // Pixels are stored row by row, 320 to a row; outside the window the background
                // must remain.
                const int expected = inside ? whole[y * 320 + x] : 0;
                ASSERT_EQ(headless::pixel(x, y), expected) << x << "," << y;
            }
    }
}

TEST_F(DrawingTest, LastPointIsTheSecondPointOfTheLatestOperation) {
    draw_line(10, 10, 40, 10, 1);
    // The line starts at (40, 10), where the last one ended, so it runs straight down through (40,
    // 20).
    draw_line_to(40, 30, 2);
    EXPECT_EQ(headless::pixel(40, 20), 2);
    draw_box(100, 100, 120, 110, 3);
    // A box leaves its second corner, (120, 110), as the last point, and below a single pixel
    // leaves itself.
    draw_line_to(120, 150, 4);
    EXPECT_EQ(headless::pixel(120, 130), 4);
    set_pixel(200, 20, 5);
    draw_line_to(210, 20, 6);
    EXPECT_EQ(extent_of(6).count, 11);
    EXPECT_EQ(extent_of(6).left, 200);
}

TEST_F(DrawingTest, BoxesTakeCornersInAnyOrder) {
    draw_box(30, 20, 10, 5, 7);
    const auto backwards = snapshot();
    clear_screen();
    draw_box(10, 5, 30, 20, 7);
    EXPECT_EQ(snapshot(), backwards);
    const Extent outline = extent_of(7);
    // The box covers 21 columns and 16 rows. The two full rows hold the corners, so each side adds
    // only the 14 rows between them: 42 + 28 = 70 pixels.
    EXPECT_EQ(outline.count, 2 * 21 + 2 * 14);
    EXPECT_EQ(headless::pixel(20, 12), 0);

    fill_box(60, 80, 40, 50, 8);
    const Extent solid = extent_of(8);
    EXPECT_EQ(solid.count, 21 * 31);
    EXPECT_EQ(solid.left, 40);
    EXPECT_EQ(solid.bottom, 80);
}

TEST_F(DrawingTest, ScreenViewClipsOnly) {
    set_view(20, 10, 10, 20, ViewOrigin::Screen);  // corners in any order
    fill_box(0, 0, 319, 199, 9);
    const Extent e = extent_of(9);
    EXPECT_EQ(e.left, 10);
    EXPECT_EQ(e.top, 10);
    // Both edges belong to the window, so 10 to 20 is 11 pixels each way.
    EXPECT_EQ(e.count, 11 * 11);
    EXPECT_EQ(get_pixel(15, 15), 9);
    EXPECT_EQ(get_pixel(9, 15), -1);
    EXPECT_EQ(get_pixel(15, 21), -1);
    set_pixel(5, 5, 3);
    EXPECT_EQ(headless::pixel(5, 5), 0);
}

TEST_F(DrawingTest, RelativeViewMovesTheOrigin) {
    set_view(100, 50, 150, 80, ViewOrigin::Relative);
    set_pixel(0, 0, 1);
    // The window's far corner: 100 + 50 = 150 and 50 + 30 = 80 are its last column and row, so 51
    // and row 31 are already outside.
    set_pixel(50, 30, 2);
    set_pixel(51, 0, 3);   // just right of the window
    set_pixel(-1, 10, 3);  // just left of it
    EXPECT_EQ(headless::pixel(100, 50), 1);
    EXPECT_EQ(headless::pixel(150, 80), 2);
    EXPECT_EQ(extent_of(3).count, 0);
    EXPECT_EQ(get_pixel(0, 0), 1);
    EXPECT_EQ(get_pixel(-1, 0), -1);
    EXPECT_EQ(get_pixel(0, 31), -1);
    // Of the columns -10 to 60 only 0 to 50 lie in the window, which leaves 51 pixels starting at
    // screen column 100.
    draw_line(-10, 15, 60, 15, 4);
    EXPECT_EQ(extent_of(4).count, 51);
    EXPECT_EQ(extent_of(4).left, 100);

    reset_view();
    set_pixel(0, 0, 5);
    EXPECT_EQ(headless::pixel(0, 0), 5);
}

TEST_F(DrawingTest, ViewIsClampedToTheScreen) {
    // The far corner is cut back to (319, 199), leaving a window of 20 by 50 pixels.
    set_view(300, 150, 500, 1e9, ViewOrigin::Relative);
    set_pixel(0, 0, 1);
    EXPECT_EQ(headless::pixel(300, 150), 1);
    fill_box(-1e9, -1e9, 1e9, 1e9, 2);
    EXPECT_EQ(extent_of(2).count, 20 * 50);

    // The origin follows the cut-back corner, not the one asked for, so (0, 0) is the screen's own
    // corner. Setting a view erases nothing: (319, 199) still holds the 2 filled before.
    set_view(-1e18, -50, 1e18, 1e18, ViewOrigin::Relative);
    set_pixel(0, 0, 3);
    EXPECT_EQ(headless::pixel(0, 0), 3);
    EXPECT_EQ(get_pixel(319, 199), 2);
}

TEST_F(DrawingTest, WildInputNeverCrashes) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    const double nan = std::nan("");
    const double wild[] = {nan, inf, -inf, 1e300, -1e300, 1e15, -1e15, 4e9, -4e9, -1, 320, 200};
    // The 12 values make 144 ordered pairs, and each goes through every drawing call below as
    // coordinates, radius, angles or aspect.
    for (double a : wild)
        for (double b : wild) {
            set_pixel(a, b, 1);
            (void)get_pixel(a, b);
            draw_line(a, b, b, a, 2);
            draw_line_to(a, -b, 3);
            draw_box(a, b, -a, -b, 4);
            fill_box(a, b, 10, 10, 5);
            draw_circle(a, b, a, 6, b, a, b);
            draw_circle(160, 100, 50, 6, a, b, a);
            flood_fill(a, b, 7, 8);
            set_view(a, b, -b, a, ViewOrigin::Relative);
            fill_box(a, a, b, b, 9);
            // Without the reset, a tiny or empty window from this pass would clip the next one's
            // drawing, and little of it would be tried.
            reset_view();
        }
    for (int color : {-1, 256, 1 << 20, std::numeric_limits<int>::min()}) set_pixel(1, 1, color);
    // The buffer must still hold one byte for each of the 64000 pixels, and the infinite box then
    // has to reach all of them.
    EXPECT_EQ(machine::screen.pixels.size(), 320u * 200u);
    fill_box(-inf, -inf, inf, inf, 11);
    EXPECT_EQ(extent_of(11).count, 320 * 200);
}

TEST_F(PlatformTest, DrawingWithoutAGraphicsScreenDoesNothing) {
    // The text mode has no pixel buffer, so every call here must notice that before it computes an
    // index; print_text is held to the same rule.
    set_display_mode(DisplayMode::Text80);
    set_pixel(0, 0, 1);
    draw_line(0, 0, 100, 100, 1);
    fill_box(0, 0, 100, 100, 1);
    draw_circle(10, 10, 5, 1);
    flood_fill(5, 5, 1);
    set_view(0, 0, 10, 10, ViewOrigin::Relative);
    print_text("HELLO", LineEnd::Yes);
    EXPECT_EQ(get_pixel(0, 0), -1);
    EXPECT_TRUE(machine::screen.pixels.empty());
}
