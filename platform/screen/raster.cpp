/*
 * Draws lines and solid rectangles of palette indices into the pixels of machine::screen, cut to
 * its view. A line is clipped beforehand along its major axis only, so plot still tests each pixel
 * against the view. A fill clips both axes up front and writes whole rows directly, which relies
 * on the view lying inside the framebuffer.
 */
#include "platform/screen/raster.h"

#include <algorithm>
#include <cstring>

namespace {

Coord sign_of(Coord v) { return (v > 0) - (v < 0); }

}  // namespace

// Step i along the major axis puts the minor axis at floor(i*minor/major + 1/2).
// Working from that closed form lets a line start at the first visible step
// instead of walking in from a far-off end.
void raster_line(Point a, Point b, std::uint8_t color) {
    if (!screen_has_pixels()) return;
    const ScreenModel& s = machine::screen;
    const Coord dx = b.x - a.x, dy = b.y - a.y;
    const bool x_major = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
    const Coord major = x_major ? (dx < 0 ? -dx : dx) : (dy < 0 ? -dy : dy);
    const Coord minor = x_major ? (dy < 0 ? -dy : dy) : (dx < 0 ? -dx : dx);
    const Coord step_major = sign_of(x_major ? dx : dy);
    const Coord step_minor = sign_of(x_major ? dy : dx);
    const Coord start_major = x_major ? a.x : a.y;
    const Coord start_minor = x_major ? a.y : a.x;
    if (major == 0) {
        plot(a.x, a.y, color);
        return;
    }

    const Coord view_lo = x_major ? s.view_x1 : s.view_y1;
    const Coord view_hi = x_major ? s.view_x2 : s.view_y2;
    // Steps whose major coordinate is in the view: going right from x = -100 with a view of 0 to
    // 319, first is 100 and last 419, before the caps to the line's own length. Going left, the
    // view's edges swap roles.
    Coord first = step_major > 0 ? view_lo - start_major : start_major - view_hi;
    Coord last = step_major > 0 ? view_hi - start_major : start_major - view_lo;
    first = std::max<Coord>(first, 0);
    last = std::min<Coord>(last, major);
    if (first > last) return;

    const __int128 den = static_cast<__int128>(2) * major;
    // Doubling both sides keeps the 1/2 whole, and 128 bits hold the product for far-off ends.
    // With major 5, minor 2 and first 3, 17 / 10 gives m = 1, rem = 7.
    const __int128 num = static_cast<__int128>(2) * first * minor + major;
    Coord m = static_cast<Coord>(num / den);
    Coord rem = static_cast<Coord>(num % den);
    const Coord den64 = static_cast<Coord>(den);
    for (Coord i = first; i <= last; ++i) {
        const Coord p = start_major + step_major * i;
        const Coord q = start_minor + step_minor * m;
        if (x_major)
            plot(p, q, color);
        else
            plot(q, p, color);
        rem += 2 * minor;
        // One subtraction is enough, as minor never exceeds major. From rem = 7 above, adding 4
        // gives 11, so step 4 has rem = 1, m = 2.
        if (rem >= den64) {
            rem -= den64;
            ++m;
        }
    }
    mark_pixels_changed();
}

void raster_fill(Point a, Point b, std::uint8_t color) {
    if (!screen_has_pixels()) return;
    ScreenModel& s = machine::screen;
    const Coord x1 = std::max<Coord>(std::min(a.x, b.x), s.view_x1);
    const Coord x2 = std::min<Coord>(std::max(a.x, b.x), s.view_x2);
    const Coord y1 = std::max<Coord>(std::min(a.y, b.y), s.view_y1);
    const Coord y2 = std::min<Coord>(std::max(a.y, b.y), s.view_y2);
    if (x1 > x2 || y1 > y2) return;
    for (Coord y = y1; y <= y2; ++y)
        std::memset(&s.pixels[static_cast<std::size_t>(y) * s.width + static_cast<std::size_t>(x1)],
                    color, static_cast<std::size_t>(x2 - x1 + 1));
    mark_pixels_changed();
}
