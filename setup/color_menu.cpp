/*
 * Edits the red, green and blue parts of eight colour slots and shows each change at once. The
 * screen is drawn once on entry; after that an arrow or a letter key leads to show_color_slot,
 * which refreshes the numbers, the slot's colour and the swatch for the row under the cursor. Rows
 * 9 to 16 stand for slots 1 to 8, and row 17 leads back to the setup menu.
 */
#include "platform/platform.h"
#include "screens/menu_cursor.h"
#include "setup/setup.h"

namespace {

const char* const kColorLabels[] = {
    "Cycle 1 Color", "Cycle 2 Color", "Cycle 3 Color", "Cycle 4 Color",
    "Grid Color", "Border Color", "Obstacles Color", "Cycle Location Color",
    "Quit to Config Menu",
};
constexpr int kFirstRow = 9;
constexpr int kQuitRow = 17;

// A small playing field in slots 1..8, so every step shows where it lands.
void draw_preview_field() {
    // Coordinates count from the view's corner until reset_view, which the rest of the screen
    // needs since it draws in whole-screen coordinates.
    set_view(250, 10, 302, 62, ViewOrigin::Relative);
    for (int p = 1; p <= 61; p += 10) {
        draw_line(p, 1, p, 60, GridSlot);
        draw_line(1, p, 60, p, GridSlot);
    }
    draw_box(0, 0, 52, 52, BorderSlot);
    fill_box(22, 22, 30, 30, ObstacleSlot);
    // The trails start just outside the obstacle, which spans 22 to 30, and run outward from the
    // centre at 26. The marker pixels come afterwards because they cover the outer tips, such as
    // (26, 5).
    draw_line(26, 21, 26, 5, TrailSlot1);
    draw_line(31, 26, 47, 26, TrailSlot2);
    draw_line(26, 31, 26, 47, TrailSlot3);
    draw_line(21, 26, 5, 26, TrailSlot4);
    set_pixel(26, 5, MarkerSlot);
    set_pixel(47, 26, MarkerSlot);
    set_pixel(26, 47, MarkerSlot);
    set_pixel(5, 26, MarkerSlot);
    reset_view();
}

}  // namespace

void draw_color_screen() {
    clear_screen();
    draw_preview_field();
    for (int i = 0; i <= 63; ++i) {
        // Colours run from 163 at the bottom to 100 at y = 137.
        draw_line(0, 200 - i, 320, 200 - i, 163 - i);
    }
    draw_box(1, 24, 86, 46, 20);
    set_text_color(15);
    for (int i = 0; i < 9; ++i) {
        set_text_position(kFirstRow + i, 7);
        print_text(kColorLabels[i], LineEnd::Yes);
    }
    set_text_color(20);
    const char* const captions[] = {"  <RED>:", "<GREEN>:", " <BLUE>:"};
    for (int i = 0; i < 3; ++i) {
        set_text_position(4 + i, 12);
        print_text(captions[i], LineEnd::Yes);
    }
}

void show_color_slot() {
    // The quit row has no slot, so the swatch and the numbers of the slot shown before are
    // blanked.
    if (game.menu_row == kQuitRow) {
        fill_box(2, 25, 85, 45, 0);
        for (int row = 4; row <= 6; ++row) {
            set_text_position(row, 21);
            print_text("  ", LineEnd::Yes);
        }
        return;
    }
    // Row 9 gives slot 1 and row 16 slot 8; the slot arrays are used from index 1.
    const int k = game.menu_row - 8;
    const GameSettings& s = game.settings;
    set_text_color(18);
    const i16 components[] = {s.slot_red[k], s.slot_green[k], s.slot_blue[k]};
    for (int i = 0; i < 3; ++i) {
        set_text_position(4 + i, 20);
        print_number(components[i], LineEnd::Yes);
    }
    apply_slot_color(k);
    fill_box(2, 25, 85, 45, k);
}

// Wraps within 0..63: 63 + 1 becomes 0 and 0 - 1 becomes 63. The component must belong to the slot
// under the cursor, because show_color_slot finds its slot by menu_row and reads the new value
// back from the settings.
void adjust_color_component(i16& component, int step) {
    int value = component + step;
    if (value > 63) value = 0;
    if (value < 0) value = 63;
    component = static_cast<i16>(value);
    show_color_slot();
}

Screen color_menu() {
    // All eight slots are applied here because the preview uses them together; later only the slot
    // under the cursor is applied again.
    for (int k = 1; k <= 8; ++k) apply_slot_color(k);
    draw_color_screen();
    move_menu_cursor(game.menu_row, game.menu_move);
    show_color_slot();

    for (;;) {
        poll_menu_key();
        if (move_menu_cursor_by_arrows(kFirstRow, kQuitRow)) {
            show_color_slot();
            continue;
        }
        const std::string& key = game.key;
        const int row = game.menu_row;

        if (key == "\r" && row == kQuitRow) {
            game.menu_move = 0;
            // Row 16 is "Configure Colors" in the setup menu, the entry that led here.
            game.menu_row = 16;
            return Screen::SetupMenu;
        } else if (row >= kFirstRow && row < kQuitRow && key.size() == 1) {
            GameSettings& s = game.settings;
            const int k = row - 8;
            // Capitals raise a part and small letters lower it. The size test above keeps key[0]
            // off an empty key and ignores longer ones.
            switch (key[0]) {
            case 'R': adjust_color_component(s.slot_red[k], 1); break;
            case 'G': adjust_color_component(s.slot_green[k], 1); break;
            case 'B': adjust_color_component(s.slot_blue[k], 1); break;
            case 'r': adjust_color_component(s.slot_red[k], -1); break;
            case 'g': adjust_color_component(s.slot_green[k], -1); break;
            case 'b': adjust_color_component(s.slot_blue[k], -1); break;
            default: break;
            }
        }
    }
}
