/*
 * Draws box outlines and filled boxes from two opposite corners, leaving the second as the last
 * point drawn to.
 */
#include "platform/screen/raster.h"

void draw_box(double x1, double y1, double x2, double y2, int color) {
    machine::screen.last_x = x2, machine::screen.last_y = y2;
    const Point a = to_screen(x1, y1), b = to_screen(x2, y2);
    const std::uint8_t c = color_index(color);
    // Only the two corners are converted, so the four sides share their coordinates and meet
    // exactly.
    raster_line({a.x, a.y}, {b.x, a.y}, c);
    raster_line({a.x, b.y}, {b.x, b.y}, c);
    raster_line({a.x, a.y}, {a.x, b.y}, c);
    raster_line({b.x, a.y}, {b.x, b.y}, c);
}

void fill_box(double x1, double y1, double x2, double y2, int color) {
    machine::screen.last_x = x2, machine::screen.last_y = y2;
    raster_fill(to_screen(x1, y1), to_screen(x2, y2), color_index(color));
}
