/*
 * Checks the menu on which fields are switched on and off, by feeding keys to track_menu and
 * reading the result from the headless screen and the settings. A test sets flags and a starting
 * row, runs the menu, then compares text, colours, pixels, flags and game.menu_row. Screen rows
 * follow the field number: field n stands on row 4 + n, so the twelve fields take rows 5 to 16 and
 * the quit entry row 17.
 */
#include <cstring>

#include "menu_test.h"

namespace {

class TrackMenuTest : public MenuTest {};

TEST_F(TrackMenuTest, DrawsNamesMarksAndShading) {
    // Index 0 belongs to no field. Fields 1, 4 and 12 hold 1 and get a mark; fields 3 and 5 hold 2
    // and -1 to show that a flag which is merely non-zero gets none.
    const i16 flags[] = {0, 1, 0, 2, 1, -1, 0, 0, 0, 0, 0, 0, 1};
    std::copy(std::begin(flags), std::end(flags), game.settings.track_enabled);
    run_until_idle(track_menu, 5);

    const char* names[] = {
        "EMPTY FIELD", "SPACED SQUARES", "FULL SQUARES", "INKBLOTS", "SAND", "SLANTED LINES",
        "STRAIGHT LINES", "CIRCLE FRAGS", "SQUIGGLES", "BOXES", "STRAW", "SPLUTS",
        "Quit to Config Menu",
    };
    for (int i = 0; i < 13; ++i) {
        EXPECT_EQ(headless::screen_text(5 + i, 7, static_cast<int>(std::strlen(names[i]))), names[i]);
        EXPECT_EQ(headless::text_color_at(5 + i, 7), 15);
    }
    for (int field = 1; field <= 12; ++field) {
        const bool marked = flags[field] == 1;
        EXPECT_EQ(headless::screen_text(4 + field, 22, 1), marked ? "*" : " ") << "field " << field;
        if (marked) {
            EXPECT_EQ(headless::text_color_at(4 + field, 22), 19);
        }
    }
    EXPECT_EQ(headless::screen_text(5, 6, 1), ">");

    // Bottom and right edges shaded from 162 at the rim to 100 at depth 63.
    EXPECT_EQ(headless::pixel(0, 199), 162);
    EXPECT_EQ(headless::pixel(319, 0), 162);
    EXPECT_EQ(headless::pixel(319, 199), 162);
    // The level is 162 less the distance to the nearer edge: the right edge is 19 away and the
    // bottom 9, so 162 - 9 = 153. At x 257 the distance is 62, which gives the last level, 100.
    EXPECT_EQ(headless::pixel(300, 190), 153);  // the nearer edge wins
    EXPECT_EQ(headless::pixel(257, 0), 100);
    EXPECT_EQ(headless::pixel(256, 0), 0);
    EXPECT_EQ(headless::pixel(0, 137), 100);
    EXPECT_EQ(headless::pixel(0, 136), 0);
}

TEST_F(TrackMenuTest, EnterTogglesTheFlagAndItsMark) {
    // Flags 0, 1 and 2 on the first three rows.
    game.settings.track_enabled[1] = 0;
    game.settings.track_enabled[2] = 1;
    game.settings.track_enabled[3] = 2;
    // Enter acts on the cursor's row and Down moves one field on, so the flags go from 0 to 1, 1
    // to 0 and 2 to 1.
    run_until_idle(track_menu, 5, {kEnter, kDown, kEnter, kDown, kEnter});
    const struct {
        int field, flag;
        const char* mark;
    } expected[] = {{1, 1, "*"}, {2, 0, " "}, {3, 1, "*"}};
    for (const auto& e : expected) {
        EXPECT_EQ(game.settings.track_enabled[e.field], e.flag) << "field " << e.field;
        EXPECT_EQ(headless::screen_text(4 + e.field, 22, 1), e.mark) << "field " << e.field;
        if (e.flag == 1) {
            EXPECT_EQ(headless::text_color_at(4 + e.field, 22), 19);
        }
    }
    EXPECT_EQ(game.settings.track_enabled[4], 0);

    // Twice on the same field gives back flag and mark.
    run_until_idle(track_menu, 7, {kEnter, kEnter});
    EXPECT_EQ(game.settings.track_enabled[3], 1);
    EXPECT_EQ(headless::screen_text(7, 22, 1), "*");
}

TEST_F(TrackMenuTest, IgnoresOtherKeys) {
    game.settings.track_enabled[1] = 1;
    const GameSettings before = game.settings;
    // The last key is a zero byte followed by Enter's code, which must not pass for Enter. Its
    // length is given because the string would otherwise end at the zero.
    run_until_idle(track_menu, 5, {kLeft, kRight, kEsc, " ", "*", "P", std::string("\0\r", 2)});
    EXPECT_EQ(game.menu_row, 5);
    EXPECT_EQ(std::memcmp(&before, &game.settings, sizeof before), 0);
}

TEST_F(TrackMenuTest, CursorStopsAtTheEndsAndQuitHandsBackToRow17) {
    run_until_idle(track_menu, 5, {kUp});
    EXPECT_EQ(game.menu_row, 5);

    // The first Down reaches row 17, the second has nowhere to go.
    run_until_idle(track_menu, 16, {kDown, kDown});
    EXPECT_EQ(game.menu_row, 17);
    EXPECT_EQ(headless::screen_text(17, 6, 1), ">");
    EXPECT_EQ(headless::screen_text(16, 6, 1), " ");

    EXPECT_EQ(run_screen(track_menu, 16, {kDown, kEnter}), Screen::SetupMenu);
    EXPECT_EQ(game.menu_row, 17);
    EXPECT_EQ(game.menu_move, 0);
}

}  // namespace
