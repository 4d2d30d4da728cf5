/*
 * Draws the shared menu cursor and reads the key that moves it. A menu polls first, then tries the
 * arrows, which go by the code that poll left in the game state.
 */
#include "screens/menu_cursor.h"

#include "platform/platform.h"

// A move of 0 redraws the cursor in place, as menus do on entry.
void move_menu_cursor(i16& row, i16& move) {
    set_text_color(16);
    set_text_position(row, 6);
    print_text(" ", LineEnd::Yes);
    row = static_cast<i16>(row + move);
    set_text_position(row, 6);
    print_text(">", LineEnd::Yes);
    set_text_color(15);
}

void poll_menu_key() {
    game.key = poll_key();
    game.key_code = second_character(game.key);
}

bool move_menu_cursor_by_arrows(int first_row, int last_row) {
    if (game.key_code == "H" && game.menu_row > first_row)
        game.menu_move = -1;
    else if (game.key_code == "P" && game.menu_row < last_row)
        game.menu_move = 1;
    else
        return false;
    move_menu_cursor(game.menu_row, game.menu_move);
    return true;
}
