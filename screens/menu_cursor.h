// The menu cursor and the menu's key, which every screen with a menu shares
// (screens/).
#pragma once

#include "state/state.h"

// The ">" cursor at text column 6 that every menu shares: erases the old
// cursor at `row`, moves `row` by `move`, draws it there.
void move_menu_cursor(i16& row, i16& move);

// One menu poll: the key into `key`, its extended code into `key_code`.
void poll_menu_key();

// Up and Down by the arrow keys' extended codes only (a typed "H" or "P"
// moves nothing), within rows first..last; true when the cursor moved.
bool move_menu_cursor_by_arrows(int first_row, int last_row);
