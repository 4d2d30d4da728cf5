#pragma once

#include "game/state.h"

// The ">" cursor at text column 6 that every menu shares: erases the old
// cursor at `row`, moves `row` by `move`, draws it there.
void move_menu_cursor(i16& row, i16& move);
