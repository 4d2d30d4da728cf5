/*
 * Keeps a message of up to two lines in the machine's overlay and paints it over a finished
 * picture. Showing and hiding change that shared state and raise its version, while composing only
 * reads the overlay it is given. Composing darkens the pixels in place and then draws the letters,
 * so a second pass over the same picture would darken it further.
 */
#include <algorithm>

#include "platform/font.h"
#include "platform/machine.h"

namespace {

constexpr std::uint32_t kWhite = 0xFFFFFFFFu;

// The shift pushes each channel's lowest bit into its neighbour's top bit; the mask clears it. The
// top byte is always set to FF.
std::uint32_t halved(std::uint32_t p) { return 0xFF000000u | ((p >> 1) & 0x7F7F7Fu); }
std::uint32_t quartered(std::uint32_t p) { return 0xFF000000u | ((p >> 2) & 0x3F3F3Fu); }

// Only `from` is clamped, so `to` must not exceed the picture's height.
void darken_rows(std::uint32_t* pixels, int width, int from, int to, std::uint32_t (*darken)(std::uint32_t)) {
    for (int y = std::max(0, from); y < to; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint32_t& p = pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x];
            p = darken(p);
        }
}

void draw_line_of_text(std::uint32_t* pixels, int width, int height, const std::string& text, int top, int scale) {
    const int left = (width - static_cast<int>(text.size()) * kGlyphWidth * scale) / 2;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::uint8_t* rows = glyph_rows(static_cast<unsigned char>(text[i]));
        const int x0 = left + static_cast<int>(i) * kGlyphWidth * scale;
        for (int r = 0; r < kGlyphRows * scale; ++r)
            for (int c = 0; c < kGlyphWidth * scale; ++c) {
                const int x = x0 + c, y = top + r;
                // Text wider than the picture makes `left` negative, so clipping is done pixel by
                // pixel.
                if (x < 0 || x >= width || y < 0 || y >= height) continue;
                // Bit 7 is the leftmost column; dividing by scale turns each font dot into a scale
                // by scale square.
                if (rows[r / scale] & (0x80 >> (c / scale)))
                    pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x] = kWhite;
            }
    }
}

}  // namespace

void show_overlay(std::string_view first, std::string_view second, bool dim, OverlayPlace place) {
    Overlay& o = machine.overlay;
    o.shown = true;
    o.dim = dim;
    o.place = place;
    o.lines = {std::string(first), std::string(second)};
    ++o.version;
}

void hide_overlay() {
    Overlay& o = machine.overlay;
    // Hiding twice leaves the version alone.
    if (!o.shown) return;
    o = Overlay{.version = o.version + 1};
}

void compose_overlay(const Overlay& overlay, std::uint32_t* pixels, int width, int height) {
    if (!overlay.shown || width <= 0 || height <= 0) return;
    int count = 0, longest = 0;
    for (const std::string& line : overlay.lines)
        if (!line.empty()) {
            ++count;
            longest = std::max(longest, static_cast<int>(line.size()));
        }
    if (count == 0) {
        if (overlay.dim) darken_rows(pixels, width, 0, height, halved);
        return;
    }
    // Twice the game's own letters where the longest line fits.
    int scale = std::max(1, 2 * height / 200);
    while (scale > 1 && longest * kGlyphWidth * scale > width) --scale;
    const int line_height = (kGlyphRows + 2) * scale;
    // The gap of two font rows under the last line is not counted.
    const int block = count * line_height - 2 * scale;
    const int margin = 4 * scale;
    // At height 400 and scale 4 the margin is 16, so a band not centred ends at 384, one margin
    // above the bottom.
    const int top = overlay.place == OverlayPlace::Centre ? (height - block) / 2 : height - block - 2 * margin;
    const int band_top = top - margin, band_end = std::min(height, top + block + margin);

    // The band is left out here so that its rows are darkened once, to a quarter, with or without
    // dim.
    if (overlay.dim) {
        darken_rows(pixels, width, 0, band_top, halved);
        darken_rows(pixels, width, band_end, height, halved);
    }
    darken_rows(pixels, width, band_top, band_end, quartered);
    int y = top;
    for (const std::string& line : overlay.lines) {
        if (line.empty()) continue;
        draw_line_of_text(pixels, width, height, line, y, scale);
        y += line_height;
    }
}
