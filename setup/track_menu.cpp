/*
 * Switches the playing fields of the race track menu on and off. The names and marks are drawn
 * once, then each Enter flips one flag in the settings and reprints its mark, until the quit row
 * returns to the setup menu.
 */
#include "platform/platform.h"
#include "screens/menu_cursor.h"
#include "setup/setup.h"

namespace {

constexpr int kFirstRow = 5;
constexpr int kQuitRow = 17;
constexpr int kMarkColumn = 22;

void print_track_mark(i16 flag, int row) {
    set_text_position(row, kMarkColumn);
    // Only 1 counts as on. Any other value shows a blank, and toggle_track turns it into 1.
    print_text(flag == 1 ? "*" : " ", LineEnd::Yes);
}

}  // namespace

void draw_track_screen() {
    clear_screen();
    // Shades the bottom and right edges, brightest at the rim.
    for (int i = 0; i <= 63; ++i) {
        // Both lines shorten by one pixel per step, so the two shaded edges meet along a diagonal
        // at the corner.
        draw_line(0, 200 - i, 320 - i, 200 - i, 163 - i);
        draw_line(320 - i, 0, 320 - i, 200 - i, 163 - i);
    }
    set_text_color(15);
    for (int field = 1; field <= kFieldCount; ++field) {
        set_text_position(kFirstRow + field - 1, 7);
        print_text(kFieldNames[field], LineEnd::Yes);
    }
    set_text_position(kQuitRow, 7);
    print_text("Quit to Config Menu", LineEnd::Yes);
}

void toggle_track(i16& flag, int row) {
    set_text_color(19);
    flag = flag == 1 ? 0 : 1;
    print_track_mark(flag, row);
}

Screen track_menu() {
    draw_track_screen();
    // print_track_mark leaves the colour to its caller.
    set_text_color(19);
    for (int field = 1; field <= kFieldCount; ++field) {
        print_track_mark(game.settings.track_enabled[field], kFirstRow + field - 1);
    }
    move_menu_cursor(game.menu_row, game.menu_move);

    for (;;) {
        poll_menu_key();
        if (move_menu_cursor_by_arrows(kFirstRow, kQuitRow)) continue;
        const int row = game.menu_row;

        if (game.key == "\r" && row >= kFirstRow && row < kQuitRow) {
            // Rows 5 to 16 give track_enabled indexes 1 to 12.
            toggle_track(game.settings.track_enabled[row - 4], row);
        } else if (game.key == "\r" && row == kQuitRow) {
            game.menu_move = 0;
            // This is the setup menu's row 17, "Specify Race Track", not this menu's quit row of
            // the same number.
            game.menu_row = 17;
            return Screen::SetupMenu;
        }
    }
}
