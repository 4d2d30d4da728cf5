// platform/screen/: the screen model and the drawing on it. A palette
// framebuffer in one of three display modes, with its view, text cursor and
// the versions a presenter compares; the drawing operations of
// platform/platform.h work on it, and the platform's parts above it (a
// backend, a presenter, a replay's hash) read it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/platform.h"

struct Rgb6 {
    std::uint8_t r = 0, g = 0, b = 0;  // 0..63 each
    bool operator==(const Rgb6&) const = default;
};

struct ScreenModel {
    DisplayMode mode = DisplayMode::Text80;
    int width = 0, height = 0;              // 0 x 0 in Text80: drawing is a no-op
    std::vector<std::uint8_t> pixels;       // width * height palette indices
    std::array<Rgb6, 256> palette{};
    int cell_height = 8;                    // 16 in Graphics640
    int text_rows = 25, text_columns = 40;
    int text_row = 1, text_column = 1;      // next character cell, from 1
    int text_color = 15;
    // Clip rectangle in screen pixels (inclusive) and the origin that
    // coordinates are offset by (0, 0 unless the view is relative).
    int view_x1 = 0, view_y1 = 0, view_x2 = -1, view_y2 = -1;
    int origin_x = 0, origin_y = 0;
    double last_x = 0, last_y = 0;          // in view coordinates
    // Bumped on every change, so a backend can tell what to present.
    std::uint64_t pixel_version = 0, palette_version = 0, mode_version = 0;
};

namespace machine {
extern ScreenModel screen;
}

void load_default_palette(std::array<Rgb6, 256>& palette);
std::uint32_t rgb6_to_rgb8(Rgb6 c);  // 0x00RRGGBB, each v becomes (v << 2) | (v >> 4)
