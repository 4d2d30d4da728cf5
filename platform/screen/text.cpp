/*
 * Prints characters into the framebuffer at a text position kept in machine::screen, which carries
 * over from one call to the next. Numbers are turned into strings and go through print_text, which
 * draws each cell, moves the position and wraps at the last column.
 */
#include <algorithm>
#include <string>

#include "platform/screen/font.h"
#include "platform/screen/raster.h"

namespace {

// Text ignores the view but never leaves the screen.
void draw_cell(int row, int column, unsigned char c) {
    ScreenModel& s = machine::screen;
    const int x0 = (column - 1) * kGlyphWidth, y0 = (row - 1) * s.cell_height;
    if (x0 < 0 || y0 < 0 || x0 + kGlyphWidth > s.width || y0 + s.cell_height > s.height) return;
    const std::uint8_t* rows = glyph_rows(c);
    const int repeat = s.cell_height / kGlyphRows;  // 8x16 cells double each row
    const auto ink = color_index(s.text_color);
    for (int y = 0; y < s.cell_height; ++y) {
        const std::uint8_t bits = rows[std::min(y / repeat, kGlyphRows - 1)];
        std::uint8_t* line = &s.pixels[static_cast<std::size_t>(y0 + y) * s.width + static_cast<std::size_t>(x0)];
        // Clear bits write index 0, so a new character fully replaces the old one, and printing a
        // blank erases a cell.
        for (int x = 0; x < kGlyphWidth; ++x) line[x] = (bits & (0x80 >> x)) ? ink : 0;
    }
}

// Past the last row the position stays on it: the screen never scrolls.
void next_row() {
    ScreenModel& s = machine::screen;
    // On the last row this goes back to column 1 of the same row, so further text overwrites it.
    s.text_column = 1;
    s.text_row = std::min(s.text_row + 1, s.text_rows);
}

}  // namespace

void set_text_color(int color) { machine::screen.text_color = color; }

void set_text_position(int row, int column) {
    ScreenModel& s = machine::screen;
    // The inner max keeps the upper bound at 1 or more, since std::clamp needs its bounds in
    // order.
    s.text_row = std::clamp(row, 1, std::max(s.text_rows, 1));
    s.text_column = std::clamp(column, 1, std::max(s.text_columns, 1));
}

void print_text(std::string_view text, LineEnd end) {
    ScreenModel& s = machine::screen;
    for (const char ch : text) {
        draw_cell(s.text_row, s.text_column, static_cast<unsigned char>(ch));
        // Wraps as soon as the last column is filled, not when the next character comes.
        if (++s.text_column > s.text_columns) next_row();
    }
    if (end == LineEnd::Yes) next_row();
    if (!text.empty()) mark_pixels_changed();
}

void print_number(long value, LineEnd end) {
    // A blank holds the sign's place and another follows the digits: 5 prints as " 5 " and -5 as
    // "-5 ".
    std::string text = value < 0 ? "-" : " ";
    // Through unsigned so the most negative value has digits too.
    const unsigned long magnitude = value < 0 ? 0ul - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    text += std::to_string(magnitude);
    text += ' ';
    print_text(text, end);
}
