/*
 * Moves a menu's cursor through the caller's own row variable; a move of 0 just redraws it, and
 * the text colour is left at 15.
 */
#include "shell/menu_cursor.h"

#include "platform/platform.h"

void move_menu_cursor(i16& row, i16& move) {
    set_text_color(16);
    set_text_position(row, 6);
    print_text(" ", LineEnd::Yes);
    row = static_cast<i16>(row + move);
    set_text_position(row, 6);
    print_text(">", LineEnd::Yes);
    set_text_color(15);
}
