// Reading the screen back for tests: raw pixels, palette, text and a PNG.
#include <vector>

#include "platform/headless/headless.h"
#include "platform/screen/font.h"
#include "platform/screen/png_writer.h"

namespace headless {

namespace {

struct CellRead {
    char character;
    int color;  // -1: not text
};

CellRead read_cell(int row, int column) {
    const ScreenModel& s = machine::screen;
    const int x0 = (column - 1) * kGlyphWidth, y0 = (row - 1) * s.cell_height;
    if (row < 1 || column < 1 || x0 + kGlyphWidth > s.width || y0 + s.cell_height > s.height) return {'?', -1};
    auto at = [&](int x, int y) {
        return s.pixels[static_cast<std::size_t>(y0 + y) * s.width + static_cast<std::size_t>(x0 + x)];
    };
    int ink = 0;
    for (int y = 0; y < s.cell_height && ink == 0; ++y)
        for (int x = 0; x < kGlyphWidth && ink == 0; ++x) ink = at(x, y);
    if (ink == 0) return {' ', 0};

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
            if ((c >= 32 && c < 127) != (pass == 0)) continue;
            const std::uint8_t* g = glyph_rows(static_cast<unsigned char>(c));
            bool same = true;
            for (int r = 0; r < kGlyphRows && same; ++r) same = g[r] == rows[r];
            if (same) return {static_cast<char>(c), ink};
        }
    return {'?', -1};
}

}  // namespace

int pixel(int x, int y) {
    const ScreenModel& s = machine::screen;
    if (x < 0 || y < 0 || x >= s.width || y >= s.height) return -1;
    return s.pixels[static_cast<std::size_t>(y) * s.width + static_cast<std::size_t>(x)];
}

Rgb6 palette(int index) {
    if (index < 0 || index > 255) return {};
    return machine::screen.palette[static_cast<std::size_t>(index)];
}

std::string screen_text(int row, int column, int length) {
    std::string text;
    for (int i = 0; i < length; ++i) text += read_cell(row, column + i).character;
    return text;
}

int text_color_at(int row, int column) { return read_cell(row, column).color; }

bool write_png(const std::string& path) {
    const ScreenModel& s = machine::screen;
    std::vector<std::uint8_t> rgb;
    rgb.reserve(s.pixels.size() * 3);
    for (const std::uint8_t p : s.pixels) {
        const std::uint32_t c = rgb6_to_rgb8(s.palette[p]);
        rgb.push_back(static_cast<std::uint8_t>(c >> 16));
        rgb.push_back(static_cast<std::uint8_t>(c >> 8));
        rgb.push_back(static_cast<std::uint8_t>(c));
    }
    return write_png_file(path, s.width, s.height, rgb);
}

}  // namespace headless
