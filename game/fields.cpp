#include "game/fields.h"

#include "platform/platform.h"
#include "state/state.h"

void draw_spike(double cx, double cy, double radius, long a, int color) {
    // Negative angles join the arc's ends to the centre. The start is
    // negated as an integer so that a = 0 gives +0.0, an angle without a line.
    const double start = static_cast<double>(-a) / 1000;
    const double end = static_cast<double>(-(a + 1)) / 1000;
    draw_circle(cx, cy, radius, color, start, end);
}

void draw_field_pattern(int f) {
    switch (f) {
    case SpacedSquares: draw_spaced_squares(); break;
    case FullSquares: draw_full_squares(); break;
    case Inkblots: draw_inkblots(); break;
    case Sand: draw_sand(); break;
    case SlantedLines: draw_slanted_lines(); break;
    case StraightLines: draw_straight_lines(); break;
    case CircleFrags: draw_circle_frags(); break;
    case Squiggles: draw_squiggles(); break;
    case Boxes: draw_boxes(); break;
    case Straw: draw_straw(); break;
    case Spluts: draw_spluts(); break;
    default: break;  // the empty field, and anything a hand-edited file might hold
    }
}
