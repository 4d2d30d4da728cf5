// Pixel-level helpers shared by the drawing operations. Everything here works
// in screen pixels with 64-bit integers, so rounded coordinates of any size
// (round_half_even saturates at 2^52) stay exact and overflow-free.
#pragma once

#include <cstdint>

#include "platform/screen/screen.h"

using Coord = std::int64_t;

struct Point {
    Coord x = 0, y = 0;
};

// Drawing is a no-op while the screen has no pixels (Text80).
inline bool screen_has_pixels() {
    return machine::screen.width > 0 && machine::screen.height > 0;
}

// A view coordinate (real) to a screen pixel.
inline Point to_screen(double x, double y) {
    return {round_half_even(x) + machine::screen.origin_x,
            round_half_even(y) + machine::screen.origin_y};
}

inline bool in_view(Coord x, Coord y) {
    const ScreenModel& s = machine::screen;
    return x >= s.view_x1 && x <= s.view_x2 && y >= s.view_y1 && y <= s.view_y2;
}

inline std::uint8_t color_index(int color) {
    return static_cast<std::uint8_t>(color & 0xFF);
}

// Writes one pixel if it lies inside the view.
inline void plot(Coord x, Coord y, std::uint8_t color) {
    if (!in_view(x, y)) return;
    ScreenModel& s = machine::screen;
    s.pixels[static_cast<std::size_t>(y) * s.width + static_cast<std::size_t>(x)] = color;
}

inline void mark_pixels_changed() { ++machine::screen.pixel_version; }

// The angle of (x, y) from 0 to 2 pi as exact_atan2 gives it, wherever it is
// compared with `start` or `end`: further from both, a quicker estimate that
// those comparisons cannot tell from it (platform/screen/exact_trig.cpp).
double angle_for_bounds(double y, double x, double start, double end);

// Both ends included; only the part inside the view costs time.
void raster_line(Point a, Point b, std::uint8_t color);
// Solid rectangle, corners in any order, clipped to the view.
void raster_fill(Point a, Point b, std::uint8_t color);
