#include "game/spike.h"

#include "platform/platform.h"

void draw_spike(double cx, double cy, double radius, long a, int color) {
    // Negative angles join the arc's ends to the centre. The start is
    // negated as an integer so that a = 0 gives +0.0, an angle without a line.
    const double start = static_cast<double>(-a) / 1000;
    const double end = static_cast<double>(-(a + 1)) / 1000;
    draw_circle(cx, cy, radius, color, start, end);
}
