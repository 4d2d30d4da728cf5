// Text read back off the screen by matching each cell against the game's
// font: the headless twin's tests and the page's guide both read it so.
#pragma once

#include <string>
#include "platform/screen/screen.h"


struct TextCell {
    char character = '?';  // '?' where the cell holds no glyph
    int color = -1;        // the glyph's colour, 0 for a blank cell, -1 for no text
};

TextCell read_text_cell(const ScreenModel& screen, int row, int column);
std::string read_screen_text(const ScreenModel& screen, int row, int column, int length);
// Whether `text` stands at the cell in colour `color` (any colour for -1);
// stops at the first cell that differs.
bool screen_shows(const ScreenModel& screen, int row, int column, std::string_view text, int color = -1);
