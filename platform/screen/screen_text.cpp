/*
 * Recognises text from pixels alone, the reverse of drawing a glyph: a cell is reduced to one bit
 * pattern per glyph row, then looked up in the font. The two string functions walk along a single
 * row through read_text_cell and never wrap to the next.
 */
#include "platform/screen/screen_text.h"

#include "platform/screen/font.h"

TextCell read_text_cell(const ScreenModel& s, int row, int column) {
    const int x0 = (column - 1) * kGlyphWidth, y0 = (row - 1) * s.cell_height;
    if (row < 1 || column < 1 || x0 + kGlyphWidth > s.width || y0 + s.cell_height > s.height) return {'?', -1};
    auto at = [&](int x, int y) {
        return s.pixels[static_cast<std::size_t>(y0 + y) * s.width + static_cast<std::size_t>(x0 + x)];
    };
    // The first non-zero pixel fixes the colour that the rest of the cell must share.
    int ink = 0;
    for (int y = 0; y < s.cell_height && ink == 0; ++y)
        for (int x = 0; x < kGlyphWidth && ink == 0; ++x) ink = at(x, y);
    if (ink == 0) return {' ', 0};

    // 1 for cells as tall as the glyph, 2 for cells twice as tall, where both pixel rows of a pair
    // must agree.
    const int repeat = s.cell_height / kGlyphRows;
    std::uint8_t rows[kGlyphRows] = {};
    for (int y = 0; y < s.cell_height; ++y) {
        std::uint8_t bits = 0;
        for (int x = 0; x < kGlyphWidth; ++x) {
            const int p = at(x, y);
            if (p == ink)
                bits |= static_cast<std::uint8_t>(0x80 >> x);
            else if (p != 0)
                return {'?', -1};  // glyphs are one colour on index 0
        }
        if (y % repeat == 0)
            rows[y / repeat] = bits;
        else if (rows[y / repeat] != bits)
            return {'?', -1};
    }
    // Printable ASCII first, so a glyph shared with another code reads as itself.
    for (int pass = 0; pass < 2; ++pass)
        for (int c = 0; c < 256; ++c) {
            // Pass 0 tries codes 32 to 126, pass 1 the remaining ones.
            if ((c >= 32 && c < 127) != (pass == 0)) continue;
            const std::uint8_t* g = glyph_rows(static_cast<unsigned char>(c));
            bool same = true;
            for (int r = 0; r < kGlyphRows && same; ++r) same = g[r] == rows[r];
            if (same) return {static_cast<char>(c), ink};
        }
    return {'?', -1};
}

// Cells that hold no glyph or lie off the screen come back as '?', so the result has `length`
// characters; zero or less gives an empty string.
std::string read_screen_text(const ScreenModel& s, int row, int column, int length) {
    std::string text;
    for (int i = 0; i < length; ++i) text += read_text_cell(s, row, column + i).character;
    return text;
}

bool screen_shows(const ScreenModel& s, int row, int column, std::string_view text, int color) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const TextCell cell = read_text_cell(s, row, column + static_cast<int>(i));
        if (cell.character != text[i]) return false;
        // A blank cell reads as colour 0 whatever colour it was printed in, so blanks are compared
        // by character only.
        if (color >= 0 && text[i] != ' ' && cell.color != color) return false;
    }
    return true;
}
