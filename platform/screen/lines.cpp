/*
 * Draws lines that each leave their end as the last point, where draw_line_to starts the next.
 */
#include "platform/screen/raster.h"

void draw_line(double x1, double y1, double x2, double y2, int color) {
    machine::screen.last_x = x2, machine::screen.last_y = y2;
    raster_line(to_screen(x1, y1), to_screen(x2, y2), color_index(color));
}

void draw_line_to(double x, double y, int color) {
    draw_line(machine::screen.last_x, machine::screen.last_y, x, y, color);
}
