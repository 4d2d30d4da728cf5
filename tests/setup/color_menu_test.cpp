/*
 * Drives color_menu with scripted keys on the headless screen and checks the stored slots, the
 * palette, the text and the pixels. Slot values go into game.settings before the screen is
 * entered, because entry copies them to the palette. run_until_idle then plays the keys until a
 * time limit stops the waiting screen, while run_screen is for keys that must make it hand over.
 * Rows 9 to 16 select slots 1 to 8 and row 17 quits, so eight downs from row 9 reach the quit row.
 */
#include <cstring>

#include "menu_test.h"

namespace {

class ColorMenuTest : public MenuTest {
protected:
    // Slots count from 1, and the three components of a slot differ (slot 3 gets 3, 6 and 9), so a
    // swapped component shows up.
    static void set_slots() {
        for (int k = 1; k <= 8; ++k) {
            game.settings.slot_red[k] = static_cast<i16>(k);
            game.settings.slot_green[k] = static_cast<i16>(2 * k);
            game.settings.slot_blue[k] = static_cast<i16>(3 * k);
        }
    }
    static Rgb6 rgb(int r, int g, int b) {
        return {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b)};
    }
};

TEST_F(ColorMenuTest, EntryAppliesEverySlotAndDrawsTheScreen) {
    set_slots();
    run_until_idle(color_menu, 9);

    for (int k = 1; k <= 8; ++k) EXPECT_EQ(headless::palette(k), rgb(k, 2 * k, 3 * k)) << "slot " << k;

    const char* labels[] = {
        "Cycle 1 Color", "Cycle 2 Color", "Cycle 3 Color", "Cycle 4 Color", "Grid Color",
        "Border Color", "Obstacles Color", "Cycle Location Color", "Quit to Config Menu",
    };
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(headless::screen_text(9 + i, 7, static_cast<int>(std::strlen(labels[i]))), labels[i]);
        EXPECT_EQ(headless::text_color_at(9 + i, 7), 15);
    }
    EXPECT_EQ(headless::screen_text(9, 6, 1), ">");

    // The captions are padded on the left to eight characters, so caption_glyph is the column of
    // the first visible one: two blanks before <RED> put it at 12 + 2 = 14.
    const struct {
        int row;
        const char* caption;
        int caption_glyph;
        const char* value;
    } rows[] = {{4, "  <RED>:", 14, " 1 "}, {5, "<GREEN>:", 12, " 2 "}, {6, " <BLUE>:", 13, " 3 "}};
    for (const auto& r : rows) {
        EXPECT_EQ(headless::screen_text(r.row, 12, 8), r.caption);
        EXPECT_EQ(headless::text_color_at(r.row, r.caption_glyph), 20);
        EXPECT_EQ(headless::screen_text(r.row, 20, 3), r.value);
        EXPECT_EQ(headless::text_color_at(r.row, 21), 18);
    }

    // Preview box in slot 1 inside its frame.
    EXPECT_EQ(headless::pixel(2, 25), 1);
    EXPECT_EQ(headless::pixel(85, 45), 1);
    EXPECT_EQ(headless::pixel(1, 24), 20);
    EXPECT_EQ(headless::pixel(86, 46), 20);

    // The preview field, drawn relative to (250, 10) and clipped to its window.
    const struct {
        // Points are screen positions, not offsets: 276, 36 lies 26 right and 26 down from the
        // field's corner. The last two must stay blank.
        int x, y, color;
    } field[] = {
        {250, 10, 6}, {302, 62, 6}, {276, 36, 7},
        {276, 20, 1}, {290, 36, 2}, {276, 50, 3}, {260, 36, 4},
        {276, 15, 8}, {297, 36, 8}, {276, 57, 8}, {255, 36, 8},
        {261, 13, 5}, {253, 21, 5},
        {311, 20, 0}, {253, 71, 0},
    };
    for (const auto& p : field) EXPECT_EQ(headless::pixel(p.x, p.y), p.color) << p.x << "," << p.y;

    // Grey band at the bottom, brightest at the last row.
    EXPECT_EQ(headless::pixel(0, 199), 162);
    // From 100 at row 137 to 162 at row 199 is 62 colours over 62 rows, one per row. Row 136 is
    // just above the band.
    EXPECT_EQ(headless::pixel(319, 137), 100);
    EXPECT_EQ(headless::pixel(160, 136), 0);
}

TEST_F(ColorMenuTest, LettersStepTheSelectedSlotAndWrap) {
    const struct {
        std::string key;
        // A pointer to one of the three component arrays lets a single table cover all six
        // letters.
        i16 (GameSettings::*component)[9];
        int start, expected, value_row;
    } cases[] = {
        {"R", &GameSettings::slot_red, 63, 0, 4},   {"G", &GameSettings::slot_green, 63, 0, 5},
        {"B", &GameSettings::slot_blue, 63, 0, 6},  {"r", &GameSettings::slot_red, 0, 63, 4},
        {"g", &GameSettings::slot_green, 0, 63, 5}, {"b", &GameSettings::slot_blue, 0, 63, 6},
        {"R", &GameSettings::slot_red, 10, 11, 4},  {"b", &GameSettings::slot_blue, 10, 9, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("key " + c.key + " from " + std::to_string(c.start));
        // The keys change the stored settings, so every case refills them before placing its own
        // start value in slot 4.
        set_slots();
        (game.settings.*c.component)[4] = static_cast<i16>(c.start);
        // Three downs from row 9 lead to row 12, which is slot 4.
        run_until_idle(color_menu, 9, {kDown, kDown, kDown, c.key});

        const GameSettings& s = game.settings;
        EXPECT_EQ((s.*c.component)[4], c.expected);
        // A neighbour slot is left alone.
        EXPECT_EQ(s.slot_red[3] * 10000 + s.slot_green[3] * 100 + s.slot_blue[3], 30609);
        EXPECT_EQ(headless::palette(4), rgb(s.slot_red[4], s.slot_green[4], s.slot_blue[4]));
        // The value fills four columns, a blank in front and padding behind, so 9 is expected as "
        // 9  " and 63 as " 63 ".
        EXPECT_EQ(headless::screen_text(c.value_row, 20, 4),
                  std::string(" ").append(std::to_string(c.expected)).append(c.expected < 10 ? "  " : " "));
        // The preview is drawn with the slot's number as its colour index, so it stays 4 whatever
        // the components are; the palette carries the change.
        EXPECT_EQ(headless::pixel(43, 35), 4);
        EXPECT_EQ(headless::pixel(260, 36), 4);
    }
}

TEST_F(ColorMenuTest, EachStepReachesThePaletteAtOnce) {
    set_slots();
    run_until_idle(color_menu, 9, {"R", "R", "R"});
    std::vector<headless::PaletteWrite> writes;
    // Entering the screen writes index 1 too, so the list can hold more than the three writes
    // caused by the keys.
    for (const auto& w : headless::palette_log()) {
        if (w.index == 1) writes.push_back(w);
    }
    ASSERT_GE(writes.size(), 3u);
    // The last three belong to the keys: red climbs from 1 to 2, 3 and 4 while green 2 and blue 3
    // stay.
    const auto* last = &writes[writes.size() - 3];
    // One write per key, each in the pass that read the key.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(last[i].color, rgb(2 + i, 2, 3));
    // All three keys are queued before the screen starts, so a gap of one pass shows that each
    // pass takes one key.
    EXPECT_EQ(last[1].time - last[0].time, kPassCost);
    EXPECT_EQ(last[2].time - last[1].time, kPassCost);
}

TEST_F(ColorMenuTest, QuitRowBlanksTheSlotDisplayAndLeavingItShowsTheSlotAgain) {
    set_slots();
    game.settings.slot_red[8] = 12;
    game.settings.slot_green[8] = 34;
    game.settings.slot_blue[8] = 56;
    run_until_idle(color_menu, 9, {kDown, kDown, kDown, kDown, kDown, kDown, kDown, kDown});
    EXPECT_EQ(game.menu_row, 17);
    EXPECT_EQ(headless::pixel(43, 35), 0);
    EXPECT_EQ(headless::pixel(2, 25), 0);
    EXPECT_EQ(headless::pixel(1, 24), 20);  // the frame stays
    for (int row = 4; row <= 6; ++row) EXPECT_EQ(headless::screen_text(row, 20, 4), "    ");
    EXPECT_EQ(headless::screen_text(4, 12, 8), "  <RED>:");

    // This run starts on the quit row itself, and one up selects slot 8, whose three values must
    // be printed again.
    run_until_idle(color_menu, 17, {kUp});
    EXPECT_EQ(game.menu_row, 16);
    EXPECT_EQ(headless::pixel(43, 35), 8);
    EXPECT_EQ(headless::screen_text(4, 20, 4), " 12 ");
    EXPECT_EQ(headless::screen_text(5, 20, 4), " 34 ");
    EXPECT_EQ(headless::screen_text(6, 20, 4), " 56 ");
}

TEST_F(ColorMenuTest, IgnoresEnterOnSlotsAndLettersOnTheQuitRow) {
    set_slots();
    const GameSettings before = game.settings;
    // The first four keys arrive on slot 1, the letters at the end on the quit row after eight
    // downs. The two-byte key ending in R must not pass for the letter.
    run_until_idle(color_menu, 9, {kEnter, kEsc, std::string("\0R", 2), "x", kDown, kDown, kDown,
                                kDown, kDown, kDown, kDown, kDown, "R", "r", "b"});
    EXPECT_EQ(game.menu_row, 17);
    EXPECT_EQ(std::memcmp(&before, &game.settings, sizeof before), 0);
}

TEST_F(ColorMenuTest, CursorStopsAtTheEndsAndQuitHandsBackToRow16) {
    run_until_idle(color_menu, 9, {kUp});
    EXPECT_EQ(game.menu_row, 9);
    EXPECT_EQ(headless::screen_text(9, 6, 1), ">");

    // Nine downs are one more than the way to row 17 needs, so the last one must have no effect.
    run_until_idle(color_menu, 9, {kDown, kDown, kDown, kDown, kDown, kDown, kDown, kDown, kDown});
    EXPECT_EQ(game.menu_row, 17);
    EXPECT_EQ(headless::screen_text(17, 6, 1), ">");

    EXPECT_EQ(run_screen(color_menu, 9, {kDown, kDown, kDown, kDown, kDown, kDown, kDown, kDown, kEnter}),
              Screen::SetupMenu);
    // Row 16 is Configure Colors in the setup menu, which takes over the row and move left here.
    EXPECT_EQ(game.menu_row, 16);
    EXPECT_EQ(game.menu_move, 0);
}

}  // namespace
