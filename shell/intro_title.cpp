/*
 * Draws the title picture as line art: eight capitals on a shared grid, horizontal lines spreading
 * above and below them, and streaks running into the first letter. The lettering walks a table of
 * functions, each given its left and right edge and building its shape from polylines and quarter
 * arcs. All of it goes into index 15, so palette changes alone can reveal or fade it.
 */
#include <initializer_list>
#include <numbers>

#include "platform/platform.h"
#include "shell/intro.h"

namespace {

constexpr int kInk = 15;
constexpr double kPi = std::numbers::pi;

// Letter cell: capitals 44 wide and 60 high on a pitch of 58.
constexpr double kTop = 210, kMiddle = 240, kBottom = 270;
constexpr double kWidth = 44;
constexpr double kPitch = 58;
constexpr double kFirstLeft = 66;  // the streaks at the left end inside the S
constexpr double kBend = 10;   // radius of the small bends
constexpr double kRound = 16;  // radius of the corners of D and O

struct Point {
    double x, y;
};

// The zero-length first line sets the starting point from which draw_line_to carries on. The list
// must hold at least one point.
void polyline(std::initializer_list<Point> points) {
    const Point* p = points.begin();
    draw_line(p->x, p->y, p->x, p->y, kInk);
    for (++p; p != points.end(); ++p) draw_line_to(p->x, p->y, kInk);
}

// Quarter arcs by the corner they round off.
void top_left(double cx, double cy, double r) { draw_circle(cx, cy, r, kInk, kPi / 2, kPi); }
// Angles run anticlockwise from the right although screen y grows downwards, so 0 to pi/2 is the
// upper right quarter.
void top_right(double cx, double cy, double r) { draw_circle(cx, cy, r, kInk, 0.0, kPi / 2); }
void bottom_left(double cx, double cy, double r) {
    draw_circle(cx, cy, r, kInk, kPi, 3 * kPi / 2);
}
void bottom_right(double cx, double cy, double r) {
    draw_circle(cx, cy, r, kInk, 3 * kPi / 2, 2 * kPi);
}

// Straight strokes stop one radius short of a bend, where an arc centred one radius in from both
// edges takes over. The S's two open ends stay square.
void letter_s(double l, double r) {
    const double b = kBend;
    polyline({{r, kTop}, {l + b, kTop}});
    top_left(l + b, kTop + b, b);
    polyline({{l, kTop + b}, {l, kMiddle - b}});
    bottom_left(l + b, kMiddle - b, b);
    polyline({{l + b, kMiddle}, {r - b, kMiddle}});
    top_right(r - b, kMiddle + b, b);
    polyline({{r, kMiddle + b}, {r, kBottom - b}});
    bottom_right(r - b, kBottom - b, b);
    polyline({{r - b, kBottom}, {l, kBottom}});
}

void letter_t(double l, double r) {
    const double m = (l + r) / 2;
    polyline({{l, kTop}, {r, kTop}});
    polyline({{m, kTop}, {m, kBottom}});
}

void letter_r(double l, double r) {
    const double b = kBend;
    polyline({{l, kBottom}, {l, kTop}, {r - b, kTop}});
    top_right(r - b, kTop + b, b);
    polyline({{r, kTop + b}, {r, kMiddle - b}});
    bottom_right(r - b, kMiddle - b, b);
    polyline({{r - b, kMiddle}, {l, kMiddle}});
    polyline({{r - 18, kMiddle}, {r, kBottom}});
}

void letter_a(double l, double r) {
    const double m = (l + r) / 2;
    polyline({{l, kBottom}, {m, kTop}, {r, kBottom}});
    // How far the slanted leg has moved inwards at the bar's height, y 250: 22 * 20 / 60, about
    // 7.3, so the bar ends on the legs.
    const double inset = (m - l) * (kBottom - 250) / (kBottom - kTop);
    polyline({{l + inset, 250}, {r - inset, 250}});
}

void letter_n(double l, double r) {
    polyline({{l, kBottom}, {l, kTop}, {r, kBottom}, {r, kTop}});
}

void letter_d(double l, double r) {
    const double c = kRound;
    polyline({{l, kTop}, {l, kBottom}, {r - c, kBottom}});
    bottom_right(r - c, kBottom - c, c);
    polyline({{r, kBottom - c}, {r, kTop + c}});
    top_right(r - c, kTop + c, c);
    polyline({{r - c, kTop}, {l, kTop}});
}

void letter_o(double l, double r) {
    const double c = kRound;
    polyline({{l + c, kTop}, {r - c, kTop}});
    top_right(r - c, kTop + c, c);
    polyline({{r, kTop + c}, {r, kBottom - c}});
    bottom_right(r - c, kBottom - c, c);
    polyline({{r - c, kBottom}, {l + c, kBottom}});
    bottom_left(l + c, kBottom - c, c);
    polyline({{l, kBottom - c}, {l, kTop + c}});
    top_left(l + c, kTop + c, c);
}

void draw_title_lettering() {
    using Letter = void (*)(double, double);
    const Letter letters[] = {letter_s, letter_t, letter_r, letter_a,
                              letter_n, letter_d, letter_o, letter_r};
    // The eighth letter starts at 66 + 7 * 58 = 472 and ends at 516.
    double left = kFirstLeft;
    for (Letter letter : letters) {
        letter(left, left + kWidth);
        left += kPitch;
    }
}

}  // namespace

void draw_title_picture() {
    draw_title_lettering();

    // Lines spreading wider apart away from the title, like a road seen
    // from above at speed.
    for (int k = 0; k <= 18; ++k) {
        // Triangular numbers 0, 1, 3, 6 up to 171, so each gap is one pixel wider than the last
        // and the outermost lines, y 9 and 471, stay on the 480-row screen.
        const int t = k * (k + 1) / 2;
        draw_line(0, 180 - t, 640, 180 - t, kInk);
        draw_line(0, 300 + t, 640, 300 + t, kInk);
    }
    // Boxes two rows high, so outlines alone look solid. Their right ends step from x 75 to 105,
    // within the S's 66 to 110.
    for (int i = 0; i <= 3; ++i) {
        draw_box(0, 225 + 10 * i, 75 + 10 * i, 226 + 10 * i, kInk);
    }
}
