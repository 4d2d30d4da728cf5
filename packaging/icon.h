// The game's icon: a moment of a duel on the playing field, drawn with the
// game's own operations and colour slots. The desktop's PNGs and the window's
// icon are both scaled down from this one picture.
#pragma once

constexpr int kIconSide = 256;  // drawn at the top left of the screen

// Needs a screen of at least kIconSide x kIconSide and the slot colours set.
void draw_icon();
