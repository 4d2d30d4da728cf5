#include <algorithm>
#include <cmath>

#include "platform/screen/raster.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;

struct ArcEnd {
    double angle = 0;
    bool wedge = false;  // a line from the centre to this end
};

ArcEnd arc_end(std::optional<double> given, double fallback) {
    if (!given) return {fallback, false};
    double a = std::isnan(*given) ? 0.0 : *given;
    const bool wedge = a < 0;  // -0.0 is not below zero
    a = std::min(std::fabs(a), kTwoPi);
    return {a, wedge};
}

struct Ellipse {
    Point centre;
    Coord rx = 0, ry = 0;
    bool full = true;
    double start = 0, end = kTwoPi;
};

// Angles are measured on the ellipse squashed back to a circle, so the arc
// ends where the wedge lines meet it.
bool on_arc(const Ellipse& e, Coord dx, Coord dy) {
    if (e.full) return true;
    const double nx = e.rx ? static_cast<double>(dx) / static_cast<double>(e.rx) : 0.0;
    const double ny = e.ry ? static_cast<double>(-dy) / static_cast<double>(e.ry) : 0.0;
    const double t = angle_for_bounds(ny, nx, e.start, e.end);
    return e.start <= e.end ? (t >= e.start && t <= e.end) : (t >= e.start || t <= e.end);
}

void plot_outline(const Ellipse& e, Coord dx, Coord dy, std::uint8_t color) {
    const Coord x = e.centre.x + dx, y = e.centre.y + dy;
    if (in_view(x, y) && on_arc(e, dx, dy)) plot(x, y, color);
}

// Half the chord of an ellipse with semi-axes `along` and `across` at
// distance `at` from the centre, measured across.
Coord half_chord(Coord along, Coord across, Coord at) {
    if (along == 0) return across;
    const Coord a = at < 0 ? -at : at;
    const double root = std::sqrt(static_cast<double>(along - a) * static_cast<double>(along + a));
    return round_half_even(static_cast<double>(across) * root / static_cast<double>(along));
}

Point arc_point(const Ellipse& e, double angle) {
    return {e.centre.x + round_half_even(static_cast<double>(e.rx) * exact_cos(angle)),
            e.centre.y - round_half_even(static_cast<double>(e.ry) * exact_sin(angle))};
}

// Sampling once per column and once per row keeps the outline 8-connected
// where it runs steep as well as flat, so a 4-way fill cannot slip through;
// visiting only columns and rows inside the view bounds the cost by the
// screen, whatever the radius.
void raster_ellipse(const Ellipse& e, std::uint8_t color) {
    const ScreenModel& s = machine::screen;
    const Coord first_x = std::max<Coord>(-e.rx, s.view_x1 - e.centre.x);
    const Coord last_x = std::min<Coord>(e.rx, s.view_x2 - e.centre.x);
    for (Coord dx = first_x; dx <= last_x; ++dx) {
        const Coord h = half_chord(e.rx, e.ry, dx);
        plot_outline(e, dx, -h, color);
        plot_outline(e, dx, h, color);
    }
    const Coord first_y = std::max<Coord>(-e.ry, s.view_y1 - e.centre.y);
    const Coord last_y = std::min<Coord>(e.ry, s.view_y2 - e.centre.y);
    for (Coord dy = first_y; dy <= last_y; ++dy) {
        const Coord w = half_chord(e.ry, e.rx, dy);
        plot_outline(e, -w, dy, color);
        plot_outline(e, w, dy, color);
    }
}

}  // namespace

void draw_circle(double cx, double cy, double radius, int color, std::optional<double> start,
                 std::optional<double> end, std::optional<double> aspect) {
    ScreenModel& s = machine::screen;
    s.last_x = cx, s.last_y = cy;
    if (!screen_has_pixels()) return;
    const Coord r = round_half_even(radius);
    if (r < 0) return;

    double squash = s.mode == DisplayMode::Graphics320 ? 213.0 / 256.0 : 1.0;
    if (aspect && !std::isnan(*aspect)) squash = std::fabs(*aspect);

    Ellipse e;
    e.centre = to_screen(cx, cy);
    if (squash <= 1.0) {
        e.rx = r;
        e.ry = round_half_even(static_cast<double>(r) * squash);
    } else {
        e.ry = r;
        e.rx = round_half_even(static_cast<double>(r) / squash);
    }

    const ArcEnd from = arc_end(start, 0.0), to = arc_end(end, kTwoPi);
    e.full = !start && !end;
    e.start = from.angle, e.end = to.angle;

    const std::uint8_t c = color_index(color);
    raster_ellipse(e, c);
    if (!e.full) {
        // A very short arc may cover no sampled pixel; its ends always show.
        const Point a = arc_point(e, e.start), b = arc_point(e, e.end);
        plot(a.x, a.y, c);
        plot(b.x, b.y, c);
        if (from.wedge) raster_line(e.centre, a, c);
        if (to.wedge) raster_line(e.centre, b, c);
    }
    mark_pixels_changed();
}
