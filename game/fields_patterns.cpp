// Obstacle patterns, in view coordinates of the playable area (0..310 by
// 0..150). Random numbers are taken into locals one by one: the order of the
// draws is part of the pattern, and argument evaluation order is not fixed.
#include "game/fields_patterns.h"

#include "game/spike.h"
#include "platform/platform.h"
#include "state/state.h"

namespace {

// The colour itself makes a pixel deadly: move_cycle and cpu_steer compare pixels with this slot.
constexpr int kObstacle = ObstacleSlot;

double rnd(double scale) { return next_random() * scale; }
// Both ends can come up, but half as often as the values between: rnd_int(14) gives 0 only below
// 0.5 and 14 only from 13.5.
long rnd_int(double scale) { return round_half_even(next_random() * scale); }

}  // namespace

void draw_spaced_squares() {
    for (int i = 0; i < 30; ++i) {
        const long a = rnd_int(30);
        const long b = rnd_int(14);
        // Fits inside one grid cell: a = 3 fills 31 to 39, between the grid lines at 30 and 40, so
        // neighbouring squares keep a gap.
        fill_box(10 * a + 1, 10 * b + 1, 10 * a + 9, 10 * b + 9, kObstacle);
    }
}

void draw_full_squares() {
    for (int i = 0; i < 30; ++i) {
        const long a = rnd_int(30);
        const long b = rnd_int(14);
        // Two pixels wider than a spaced square, so neighbours join: a = 3 fills 29 to 39 and a =
        // 4 fills 39 to 49. With a = 0 the box starts at -1, just outside the view.
        fill_box(10 * a - 1, 10 * b - 1, 10 * a + 9, 10 * b + 9, kObstacle);
    }
}

void draw_inkblots() {
    for (int i = 0; i < 15; ++i) {
        const long x = rnd_int(kPatternSpanX);
        const long y = rnd_int(kPatternSpanY);
        const long r = rnd_int(30);
        // The outline is drawn in the marker colour first so the fill has a
        // border that no obstacle already on the field can be mistaken for.
        draw_circle(x, y, r, MarkerSlot);
        flood_fill(x, y, kObstacle, MarkerSlot);
        // Needed for play as well as looks: a rim left in MarkerSlot would be taken by move_cycle
        // for another cycle's head and hold cycles back instead of crashing them.
        draw_circle(x, y, r, kObstacle);
    }
}

void draw_sand() {
    // Two grains may land on the same pixel, so 100 is an upper limit.
    for (int i = 0; i < 100; ++i) {
        const double x = rnd(kPatternSpanX);
        const double y = rnd(kPatternSpanY);
        set_pixel(x, y, kObstacle);
    }
}

void draw_slanted_lines() {
    for (int i = 0; i < 10; ++i) {
        const double x1 = rnd(kPatternSpanX);
        const double y1 = rnd(kPatternSpanY);
        const double x2 = rnd(kPatternSpanX);
        const double y2 = rnd(kPatternSpanY);
        draw_line(x1, y1, x2, y2, kObstacle);
    }
}

void draw_straight_lines() {
    for (int i = 0; i < 6; ++i) {
        // The shared coordinate is drawn once and rounded, so both ends get the same column and
        // the line is exactly vertical. The second loop does the same with rows.
        const long a = rnd_int(kPatternSpanX);
        const double y1 = rnd(kPatternSpanY);
        const double y2 = rnd(kPatternSpanY);
        draw_line(a, y1, a, y2, kObstacle);
    }
    for (int i = 0; i < 6; ++i) {
        const long b = rnd_int(kPatternSpanY);
        const double x1 = rnd(kPatternSpanX);
        const double x2 = rnd(kPatternSpanX);
        draw_line(x1, b, x2, b, kObstacle);
    }
}

void draw_circle_frags() {
    for (int i = 0; i < 15; ++i) {
        const double cx = rnd(kPatternSpanX);
        const double cy = rnd(kPatternSpanY);
        const double start = rnd(6.283);
        const double end = rnd(6.283);
        const double radius = rnd(50);
        // Both angles are positive, so the arc's ends are not joined to the centre as they are in
        // draw_spike.
        draw_circle(cx, cy, radius, kObstacle, start, end);
    }
}

void draw_squiggles() {
    for (int i = 0; i < 3; ++i) {
        const double x = rnd(kPatternSpanX);
        const double y = rnd(kPatternSpanY);
        // Paints one dot and sets the point from which the first draw_line_to goes on.
        draw_line(x, y, x, y, kObstacle);
        // This first point is never drawn: the first segment spans two steps.
        double p = x + rnd(20) - 10;
        double q = y + rnd(20) - 10;
        for (int step = 0; step < 200; ++step) {
            p = p + rnd(20) - 10;
            q = q + rnd(20) - 10;
            // Clamping the walk itself, not just the drawn point, lets it turn back at once: p = 5
            // with a draw of 2 gives -3, becomes 1, and the next step starts from 1.
            if (p > kPatternSpanX) p = kPatternSpanX;
            if (q > kPatternSpanY) q = kPatternSpanY;
            if (p < 1) p = 1;
            if (q < 1) q = 1;
            draw_line_to(p, q, kObstacle);
        }
    }
}

void draw_boxes() {
    for (int i = 0; i < 35; ++i) {
        const long a = rnd_int(kPatternSpanX);
        const long b = rnd_int(kPatternSpanY);
        // The second corner lies up to 20 pixels to either side, so it may be left of or above the
        // first: a = 100 with a draw of 5 gives c = 85.
        const double c = a + rnd(40) - 20;
        const double d = b + rnd(40) - 20;
        fill_box(a, b, c, d, kObstacle);
    }
}

void draw_straw() {
    for (int i = 0; i < 50; ++i) {
        // Thousandths of a radian, the unit draw_spike takes; 6283 is about a full turn.
        const long a = rnd_int(6283);
        const long x = rnd_int(kPatternSpanX);
        const long y = rnd_int(kPatternSpanY);
        const double radius = rnd(20);
        draw_spike(x, y, radius, a, kObstacle);
    }
}

void draw_spluts() {
    for (int i = 0; i < 13; ++i) {
        const long x = rnd_int(kPatternSpanX);
        const long y = rnd_int(kPatternSpanY);
        // All 17 spikes share one centre, unlike straw, where each has its own; angle and length
        // are drawn anew for each.
        for (int k = 0; k < 17; ++k) {
            const long a = rnd_int(6283);
            const double radius = rnd(20);
            draw_spike(x, y, radius, a, kObstacle);
        }
    }
}
