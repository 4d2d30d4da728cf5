/*
 * Writes and reads single pixels; a read gives -1 without pixels or outside the view and, unlike a
 * write, leaves the last point alone.
 */
#include "platform/screen/raster.h"

void set_pixel(double x, double y, int color) {
    machine::screen.last_x = x, machine::screen.last_y = y;
    if (!screen_has_pixels()) return;
    const Point p = to_screen(x, y);
    plot(p.x, p.y, color_index(color));
    mark_pixels_changed();
}

int get_pixel(double x, double y) {
    if (!screen_has_pixels()) return -1;
    const Point p = to_screen(x, y);
    if (!in_view(p.x, p.y)) return -1;
    const ScreenModel& s = machine::screen;
    return s.pixels[static_cast<std::size_t>(p.y) * s.width + static_cast<std::size_t>(p.x)];
}
