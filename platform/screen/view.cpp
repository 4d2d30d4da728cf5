/*
 * Sets the clip rectangle and coordinate origin in machine::screen that in_view and to_screen
 * read.
 */
#include <algorithm>

#include "platform/screen/screen.h"

void set_view(double x1, double y1, double x2, double y2, ViewOrigin origin) {
    ScreenModel& s = machine::screen;
    // A window wholly off the screen shrinks to its edge: 400 to 500 on a width of 320 becomes 319
    // to 319.
    auto clamp_to = [](long v, int size) { return static_cast<int>(std::clamp<long>(v, 0, std::max(size - 1, 0))); };
    const long ax = round_half_even(x1), bx = round_half_even(x2);
    const long ay = round_half_even(y1), by = round_half_even(y2);
    if (s.width <= 0 || s.height <= 0) {
        reset_view();
        return;
    }
    s.view_x1 = clamp_to(std::min(ax, bx), s.width);
    s.view_x2 = clamp_to(std::max(ax, bx), s.width);
    s.view_y1 = clamp_to(std::min(ay, by), s.height);
    s.view_y2 = clamp_to(std::max(ay, by), s.height);
    // The window's top-left pixel becomes the origin, even if the caller
    // asked for a corner off the screen.
    s.origin_x = origin == ViewOrigin::Relative ? s.view_x1 : 0;
    s.origin_y = origin == ViewOrigin::Relative ? s.view_y1 : 0;
}

void reset_view() {
    ScreenModel& s = machine::screen;
    s.view_x1 = 0, s.view_y1 = 0;
    // Without pixels the far corner is -1, an empty view that in_view refuses everywhere.
    s.view_x2 = s.width - 1, s.view_y2 = s.height - 1;
    s.origin_x = 0, s.origin_y = 0;
}
