/*
 * Drives the main menu on the headless machine and checks what it draws, how it answers keys and
 * how its glow runs. A test that looks at the waiting menu goes through show_menu_for, which stops
 * it at a time limit and leaves the screen to be read. A test that makes a choice queues its keys
 * first and then calls main_menu, whose result and game.menu_row say where control goes next. The
 * expected pixels rest on the 320 by 200 mode and the palette that the fixture sets up.
 */
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/input/input.h"
#include "platform/machine/game_time.h"
#include "platform/platform.h"
#include "platform/screen/screen.h"
#include "screens/screens.h"
#include "shell/shell.h"
#include "state/state.h"
#include "support/fixture.h"

namespace {

class MainMenuTest : public HeadlessTest {
protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        set_display_mode(DisplayMode::Graphics320);
        set_up_palette();
    }

    // Shows the menu and lets it wait for `seconds` of game time.
    static void show_menu_for(double seconds, int row = 18) {
        game.menu_row = static_cast<i16>(row);
        game.menu_move = 0;
        // The limit counts from the present moment, so time that has already passed does not
        // shorten the wait.
        headless::set_time_limit(headless::now() + static_cast<GameTime>(seconds * kUnitsPerSecond));
        // With no Enter queued the menu keeps waiting, so reaching the limit is the expected end.
        EXPECT_THROW(main_menu(), headless::TimeLimitReached);
    }

    // Looks down the whole cursor column, so a cursor left behind by a move fails the test. The
    // result is 0 if there is none.
    static int cursor_row() {
        int found = 0;
        for (int row = 1; row <= 25; ++row)
            if (headless::screen_text(row, 6, 1) == ">") {
                EXPECT_EQ(found, 0) << "more than one cursor";
                found = row;
            }
        return found;
    }
};

// Colour of stripe line i; a pixel lies on line x + (y - top) as they run at 45 degrees.
int stripe_level(int first, int i) {
    int c = first, s = 1;
    for (int k = 0; k < i; ++k) {
        c += s;
        if (c < 104 || c > 152) s = -s;
    }
    return c;
}

}  // namespace

TEST_F(MainMenuTest, ScreenAtEntry) {
    show_menu_for(0.5);

    // Bands: each six rows high, bright blue first, the last one black.
    EXPECT_EQ(headless::pixel(300, 0), 44);
    EXPECT_EQ(headless::pixel(300, 5), 44);
    EXPECT_EQ(headless::pixel(300, 6), 43);
    // Level 44 drops by one every six rows: 85 / 6 = 14 gives 30. Row 90 holds 30 too, where
    // another step would give 29.
    EXPECT_EQ(headless::pixel(150, 85), 30);
    EXPECT_EQ(headless::pixel(150, 90), 30);

    EXPECT_EQ(headless::screen_text(12, 34, 7), "ver 1.0");
    EXPECT_EQ(headless::text_color_at(12, 34), 20);
    EXPECT_EQ(headless::screen_text(1, 11, 18), "Quillmark Presents");
    EXPECT_EQ(headless::text_color_at(1, 11), 45);

    // The frame round the title line: black inside, glowing outside.
    EXPECT_EQ(headless::pixel(79, 4), 0);
    EXPECT_EQ(headless::pixel(78, 4), 199);
    EXPECT_EQ(headless::pixel(238, 4), 0);
    EXPECT_EQ(headless::pixel(239, 4), 199);
    EXPECT_EQ(headless::pixel(150, 8), 0);
    EXPECT_EQ(headless::pixel(150, 9), 199);
    // Right below the frame the bands go on: row 10 is in the second one.
    EXPECT_EQ(headless::pixel(150, 10), 43);

    // Outer stripes, left untouched round the viewport.
    EXPECT_EQ(headless::pixel(0, 100), 120);
    EXPECT_EQ(headless::pixel(33, 100), 153);
    EXPECT_EQ(headless::pixel(34, 100), 152);
    EXPECT_EQ(headless::pixel(2, 150), stripe_level(120, 52));
    EXPECT_EQ(headless::pixel(316, 199), stripe_level(120, 415));
    // Inner stripes, drawn relative to the viewport's corner in another phase.
    EXPECT_EQ(headless::pixel(5, 105), 140);
    EXPECT_EQ(headless::pixel(17, 105), 152);
    EXPECT_EQ(headless::pixel(18, 105), 153);
    // The inner stripes count from (5, 105): 310 + 90 = 400 lines, four full swings, which leads
    // back to 140.
    EXPECT_EQ(headless::pixel(315, 195), stripe_level(140, 400));
    EXPECT_EQ(headless::pixel(10, 190), stripe_level(140, 90));

    // The black box and its edges.
    EXPECT_EQ(headless::pixel(20, 120), 0);
    EXPECT_EQ(headless::pixel(300, 180), 0);
    EXPECT_NE(headless::pixel(19, 120), 0);
    EXPECT_NE(headless::pixel(301, 180), 0);
    EXPECT_NE(headless::pixel(150, 181), 0);

    const char* const entries[] = {"Start Game", "Change Setup", "Info Screen", "Quit to DOS"};
    for (int row = 18; row <= 21; ++row) {
        const std::string entry = entries[row - 18];
        EXPECT_EQ(headless::screen_text(row, 7, static_cast<int>(entry.size())), entry);
        EXPECT_EQ(headless::text_color_at(row, 7), 15);
    }
    EXPECT_EQ(cursor_row(), 18);
    EXPECT_EQ(headless::text_color_at(18, 6), 16);
}

TEST_F(MainMenuTest, LogoAndSpeedLinesGlowInEntry199) {
    show_menu_for(0.1);

    // Four speed lines, five rows apart, each five pixels longer than the one above: they end at x
    // 38, 43, 48 and 53.
    for (int k = 0; k <= 3; ++k) {
        SCOPED_TRACE(k);
        const int y = 42 + 5 * k;
        EXPECT_EQ(headless::pixel(0, y), 199);
        EXPECT_EQ(headless::pixel(38 + 5 * k, y), 199);
        EXPECT_NE(headless::pixel(39 + 5 * k, y), 199);
    }

    // Every other pixel of 199 belongs to the title's frame or the logo box,
    // and the lettering stands centred on y 50.
    int logo_pixels = 0, top = 200, bottom = -1, left = 320, right = -1;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            if (headless::pixel(x, y) != 199 || y <= 9) continue;
            // Leaves out the speed lines, up to the end of the longest one.
            if (x <= 53 && y >= 42 && y <= 57 && (y - 42) % 5 == 0) continue;
            EXPECT_TRUE(x >= 20 && x <= 260 && y >= 25 && y <= 75) << x << "," << y;
            ++logo_pixels;
            top = std::min(top, y);
            bottom = std::max(bottom, y);
            left = std::min(left, x);
            right = std::max(right, x);
        }
    EXPECT_GT(logo_pixels, 1000);
    // Rows centred on 50 have a top and bottom that add up to 100, such as 30 and 70.
    EXPECT_EQ(top + bottom, 100);
    EXPECT_GT(right - left, 180) << "the title spans the box";
}

TEST_F(MainMenuTest, SlotColoursAreAppliedAtEntry) {
    for (int k = 1; k <= 8; ++k) {
        // The three channels follow different formulas, so a mixed-up slot or channel shows: slot
        // 3 must give (3, 13, 57). The values are set after the fixture's palette, so the menu
        // itself has to apply them.
        game.settings.slot_red[k] = static_cast<i16>(k);
        game.settings.slot_green[k] = static_cast<i16>(10 + k);
        game.settings.slot_blue[k] = static_cast<i16>(60 - k);
    }
    show_menu_for(0.1);
    for (int k = 1; k <= 8; ++k) {
        SCOPED_TRACE(k);
        const Rgb6 expected{static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(10 + k),
                            static_cast<std::uint8_t>(60 - k)};
        EXPECT_EQ(headless::palette(k), expected);
    }
}

TEST_F(MainMenuTest, CursorKeysAndEnter) {
    // Arrow keys arrive as a zero byte and a letter. The table also sends plain H and P, which
    // must not move the cursor.
    const std::string up("\0H", 2), down("\0P", 2);
    struct {
        const char* what;
        int row;
        std::vector<std::string> keys;
        Screen next;
        // The row that main_menu leaves for the next screen: 5 for the setup menu, 11 for the info
        // menu. For the match it stays at 18.
        int next_row;
    } const cases[] = {
        {"Enter on Start Game", 18, {"\r"}, Screen::Match, 18},
        {"Up on the first row", 18, {up, up, "\r"}, Screen::Match, 18},
        {"Down to Change Setup", 18, {down, "\r"}, Screen::SetupMenu, 5},
        {"Down to Info Screen", 18, {down, down, "\r"}, Screen::InfoMenu, 11},
        {"back from the setup menu", 19, {"\r"}, Screen::SetupMenu, 5},
        {"back from the info menu", 20, {"\r"}, Screen::InfoMenu, 11},
        {"Up and Down", 20, {up, up, down, "\r"}, Screen::SetupMenu, 5},
        {"letters H and P", 19, {"H", "P", "P", "h", "p", "\r"}, Screen::SetupMenu, 5},
        {"Left, Right and other keys", 19, {std::string("\0K", 2), std::string("\0M", 2), "x", "\x1b", " ", "\r"},
         Screen::SetupMenu, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The resets come first, so that the row and keys set below are what main_menu finds.
        headless::reset();
        reset_game_state();
        set_display_mode(DisplayMode::Graphics320);
        game.menu_row = static_cast<i16>(c.row);
        game.menu_move = 0;
        for (const auto& key : c.keys) headless::push_key(key);

        EXPECT_EQ(main_menu(), c.next);
        EXPECT_EQ(game.menu_row, c.next_row);
        EXPECT_EQ(game.menu_move, 0);
    }
}

TEST_F(MainMenuTest, CursorStopsAtTheLastRow) {
    const std::string down("\0P", 2);
    // Three presses lead from row 18 to 21, the other three must change nothing.
    for (int i = 0; i < 6; ++i) headless::push_key(down);
    show_menu_for(1);
    EXPECT_EQ(cursor_row(), 21);
    EXPECT_EQ(game.menu_row, 21);
}

TEST_F(MainMenuTest, StartGameClearsTheScreenAtOnce) {
    game.menu_row = 18;
    headless::push_key("\r");
    ASSERT_EQ(main_menu(), Screen::Match);
    // Every third pixel in both directions is enough to notice a picture left standing.
    for (int y = 0; y < 200; y += 3)
        for (int x = 0; x < 320; x += 3) ASSERT_EQ(headless::pixel(x, y), 0) << x << "," << y;
}

TEST_F(MainMenuTest, QuitToDosEndsTheProgramInTextMode) {
    game.menu_row = 21;
    headless::push_key("\r");
    // Caught by hand instead of with EXPECT_THROW, because the exit status is checked too.
    try {
        main_menu();
        FAIL() << "the menu returned";
    } catch (const headless::ProgramEnd& end) {
        EXPECT_EQ(end.status, 0);
    }
    EXPECT_EQ(machine::screen.mode, DisplayMode::Text80);
}

TEST_F(MainMenuTest, GlowPulsesOneLevelPerRefreshAndNeverGoesBlack) {
    // The fixture's palette setup has already written entry 199, so the glow is read from this
    // point of the log on.
    const std::size_t before = headless::palette_log().size();
    show_menu_for(20);

    std::vector<headless::PaletteWrite> glow;
    for (std::size_t i = before; i < headless::palette_log().size(); ++i)
        if (headless::palette_log()[i].index == 199) glow.push_back(headless::palette_log()[i]);
    ASSERT_GT(glow.size(), 1000u);

    // The entry resets it to (0, 0, 5); the loop then starts at 6.
    const auto entry = glow.begin();
    EXPECT_EQ(entry->color, (Rgb6{0, 0, 5}));
    EXPECT_EQ(entry[1].color.b, 6);

    bool reached_top = false, reached_bottom = false;
    for (auto w = entry + 1; w != glow.end(); ++w) {
        ASSERT_EQ(w->color.r, 0);
        ASSERT_EQ(w->color.g, 0);
        ASSERT_GE(w->color.b, 1);
        ASSERT_LE(w->color.b, 63);
        // Steps of exactly one rule out both a jump and a repeated level, at the turning points
        // too: 63 is followed by 62, and 1 by 2.
        ASSERT_EQ(std::abs(w->color.b - w[-1].color.b), 1);
        reached_top |= w->color.b == 63;
        reached_bottom |= w->color.b == 1;
        // The first step follows the reset at entry, not another step, so its distance is not
        // measured.
        if (w > entry + 1) {
            // One step per refresh, about 1/60 s apart.
            const GameTime gap = w->time - w[-1].time;
            ASSERT_GE(gap, kUnitsPerSecond / kRefreshHz);
            ASSERT_LE(gap, kUnitsPerSecond / kRefreshHz + 1);
        }
    }
    // One swing from 1 to 63 and back takes 124 steps, so the more than 1000 writes must touch
    // both ends.
    EXPECT_TRUE(reached_top);
    EXPECT_TRUE(reached_bottom);
}
