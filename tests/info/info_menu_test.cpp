/*
 * Feeds keys to info_menu and reads the result from the screen and from game.menu_row. Keys are
 * queued before the call; the menu then either returns, which the quit entry causes, or keeps
 * waiting until the time limit throws, and the picture is inspected after that. The last test
 * calls draw_info_screen directly with scripted random numbers, so that each ball's place is
 * known.
 */
#include <string>
#include <vector>

#include "info/info.h"
#include "screens/screens.h"
#include "support/fixture.h"

namespace {

const std::string kUp("\0H", 2);
const std::string kDown("\0P", 2);
const std::string kEnter = "\r";
const std::string kEsc = "\x1b";

class InfoMenuTest : public HeadlessTest {
protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        set_display_mode(DisplayMode::Graphics320);
        // The first of five entries, which occupy rows 11 to 15.
        game.menu_row = 11;
        game.menu_move = 0;
    }

    // Runs the menu until it has had a second of game time to settle.
    void run_until_waiting() {
        headless::set_time_limit(headless::now() + kUnitsPerSecond);
        EXPECT_THROW(info_menu(), headless::TimeLimitReached);
    }

    static int cursor_row() {
        // Stays 0 when no row has a cursor, which matches none of the expected rows.
        int found = 0;
        for (int row = 1; row <= 25; ++row) {
            if (headless::screen_text(row, 6, 1) == ">") {
                EXPECT_EQ(found, 0) << "second cursor on row " << row;
                found = row;
            }
        }
        return found;
    }
};

TEST_F(InfoMenuTest, CursorStopsAtBothEndsAndIgnoresOtherKeys) {
    struct Case {
        const char* name;
        std::vector<std::string> keys;
        int row;
    };
    // Six downs are two more than the four needed from 11 to 15, so the stop at the end is really
    // reached. Plain H and P are the second characters of the arrow keys and must not be taken for
    // them.
    const Case cases[] = {
        {"up on the first entry", {kUp}, 11},
        {"down past the last entry", {kDown, kDown, kDown, kDown, kDown, kDown}, 15},
        {"down then up", {kDown, kDown, kUp}, 12},
        {"plain letters H and P", {"P", "H", "p"}, 11},
        {"Esc", {kEsc, kDown, kEsc}, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Called by hand, so that each case starts at row 11 again.
        SetUp();
        for (const std::string& k : c.keys) headless::push_key(k);
        run_until_waiting();
        EXPECT_EQ(game.menu_row, c.row);
        EXPECT_EQ(cursor_row(), c.row);
    }
}

TEST_F(InfoMenuTest, QuitHandsTheMainMenuItsInfoRow) {
    for (int i = 0; i < 4; ++i) headless::push_key(kDown);
    headless::push_key(kEnter);
    headless::set_time_limit(headless::now() + kUnitsPerSecond);
    // The return itself is part of the test: if the menu went on waiting, the limit would throw
    // here.
    EXPECT_EQ(info_menu(), Screen::MainMenu);
    EXPECT_EQ(game.menu_row, 20);
    EXPECT_EQ(game.menu_move, 0);
}

TEST_F(InfoMenuTest, ReturningFromAPageRedrawsTheMenuOnTheChosenEntry) {
    headless::push_key(kDown);
    headless::push_key(kEnter);  // the keyboard page
    headless::push_key(kEsc);    // Esc on a page is just a key
    run_until_waiting();
    // Between the ball rows, right of the entries, the page's frames are gone.
    for (int y = 70; y <= 130; ++y) {
        for (int x = 190; x < 320; ++x) ASSERT_EQ(headless::pixel(x, y), 0) << x << "," << y;
    }
    EXPECT_EQ(headless::screen_text(12, 7, 16), "Keyboard Control");
    EXPECT_EQ(cursor_row(), 12);
    EXPECT_EQ(game.menu_move, 0);
}

TEST_F(InfoMenuTest, ScreenShowsTheEntriesAndJittersEachBallOnItsOwn) {
    const std::vector<double> rnd = {0.0, 0.25, 0.5, 0.75, 0.95, 0.95, 0.75, 0.5, 0.25, 0.0};
    // Each offset is 20 * r - 10: 0.25 gives -5 and 0.95 gives 9. The first five belong to the
    // upper row around y 30, the others to the lower one around 169.
    const int d[] = {-10, -5, 0, 5, 9, 9, 5, 0, -5, -10};
    headless::script_random(rnd);
    draw_info_screen();

    const int xs[] = {30, 95, 160, 225, 290};
    for (int i = 0; i < 10; ++i) {
        const int x = xs[i % 5];
        // Ball 3 has x 225 and y 30 + 5 = 35; ball 8 has the same x and y 169 - 5 = 164.
        const int y = (i < 5 ? 30 : 169) + d[i];
        SCOPED_TRACE(i);
        // Brightest on the doubled centre line, mirrored about it.
        EXPECT_GE(headless::pixel(x, y), 80);
        for (int k = 0; k <= 19; ++k) {
            ASSERT_EQ(headless::pixel(x, y - k), headless::pixel(x, y + 1 + k)) << k;
        }
        EXPECT_LT(headless::pixel(x, y - 19), headless::pixel(x, y - 10));
        // The rim ring is the darkest of the ramp.
        EXPECT_EQ(headless::pixel(x - 30, y), 51);
    }

    const char* const entries[] = {"About Strandor", "Keyboard Control", "How 2 Play",
                                   "Config Explained", "Quit to Main Menu"};
    for (int i = 0; i < 5; ++i) {
        const std::string entry = entries[i];
        EXPECT_EQ(headless::screen_text(11 + i, 7, static_cast<int>(entry.size())), entry);
        EXPECT_EQ(headless::text_color_at(11 + i, 7), 15);
    }
}

}  // namespace
