#include "shell/logo.h"

#include <cmath>
#include <initializer_list>
#include <numbers>

#include "platform/platform.h"

namespace {

constexpr int kColor = 199;

// Letter box and stroke: 22 x 50 pixels, strokes 6 wide, outer corners
// rounded with radius 9 and the inner ones with 3 so both edges of a bend
// share one centre.
constexpr double W = 22, H = 50, T = 6, RO = 9, RI = RO - T;
constexpr double M0 = 22, M1 = 28;  // the middle bar of S, R and A
constexpr double Top = 25;          // the title stands on y 25..75
constexpr double Pitch = 26;        // letter plus a 4-pixel gap

struct Corner {
    double x, y;
    double radius;  // 0: a sharp corner
};

struct Point {
    double x, y;
};

// sqrt and exact_atan2, not hypot and atan2: their results are the same
// bits everywhere, which the C library's are not.
Point toward(Point from, Point to, double distance) {
    const double dx = to.x - from.x, dy = to.y - from.y;
    const double length = std::sqrt(dx * dx + dy * dy);
    return {from.x + dx / length * distance, from.y + dy / length * distance};
}

// Screen y grows downwards, arc angles count upwards.
double angle_of(Point p, Point centre) {
    double a = exact_atan2(centre.y - p.y, p.x - centre.x);
    if (a < 0) a += 2 * std::numbers::pi;
    return a + 0.0;  // never -0.0, which would read as "draw the radius"
}

void arc(Point centre, double radius, double from, double to) {
    constexpr double full = 2 * std::numbers::pi;
    if (to < from) {  // crosses angle 0: two pieces keep both angles in range
        draw_circle(centre.x, centre.y, radius, kColor, from, full, 1.0);
        from = 0;
    }
    draw_circle(centre.x, centre.y, radius, kColor, from, to, 1.0);
}

// One closed outline: straight edges between the corners, each rounded
// corner replaced by a circle arc tangent to both of its edges.
void outline(double left, std::initializer_list<Corner> corners) {
    const Corner* c = corners.begin();
    const int n = static_cast<int>(corners.size());
    auto at = [&](int i) {
        const Corner& k = c[(i + n) % n];
        return Point{left + k.x, Top + k.y};
    };
    auto radius = [&](int i) { return c[(i + n) % n].radius; };

    for (int i = 0; i < n; ++i) {
        const Point v = at(i), prev = at(i - 1), next = at(i + 1);
        const double r = radius(i);

        // Edge to the next corner, shortened by both corners' roundings.
        const Point a = r > 0 ? toward(v, next, r) : v;
        const Point b = radius(i + 1) > 0 ? toward(next, v, radius(i + 1)) : next;
        draw_line(a.x, a.y, b.x, b.y, kColor);

        if (r > 0) {
            // Right-angle corners only: the tangent points lie r from the
            // corner and the centre completes the square.
            const Point p1 = toward(v, prev, r), p2 = toward(v, next, r);
            const Point centre{p1.x + p2.x - v.x, p1.y + p2.y - v.y};
            double from = angle_of(p1, centre), to = angle_of(p2, centre);
            double sweep = to - from;
            if (sweep < 0) sweep += 2 * std::numbers::pi;
            if (sweep > std::numbers::pi) std::swap(from, to);
            arc(centre, r, from, to);
        }
    }
}

void letter_s(double x) {
    outline(x, {{W, 0, 0}, {0, 0, RO}, {0, M1, RO}, {W - T, M1, RI}, {W - T, H - T, RI},
                {0, H - T, 0}, {0, H, 0}, {W, H, RO}, {W, M0, RO}, {T, M0, RI},
                {T, T, RI}, {W, T, 0}});
}

void letter_t(double x) {
    constexpr double s0 = (W - T) / 2, s1 = (W + T) / 2;
    outline(x, {{0, 0, 0}, {W, 0, 0}, {W, T, 0}, {s1, T, 0}, {s1, H, 0}, {s0, H, 0},
                {s0, T, 0}, {0, T, 0}});
}

void letter_r(double x) {
    // Bowl round on the right, leg slanting out from under it.
    outline(x, {{0, 0, 0}, {W, 0, RO}, {W, M1, RO}, {W - RO, M1, 0}, {W, H, 0},
                {W - T, H, 0}, {T, M1, 0}, {T, H, 0}, {0, H, 0}});
    outline(x, {{T, T, 0}, {W - T, T, RI}, {W - T, M0, RI}, {T, M0, 0}});
}

void letter_a(double x) {
    outline(x, {{0, H, 0}, {0, 0, RO}, {W, 0, RO}, {W, H, 0}, {W - T, H, 0},
                {W - T, M1, 0}, {T, M1, 0}, {T, H, 0}});
    outline(x, {{T, T, RI}, {W - T, T, RI}, {W - T, M0, 0}, {T, M0, 0}});
}

void letter_n(double x) {
    constexpr double q = 20;  // keeps the diagonal about as thick as the stems
    outline(x, {{0, H, 0}, {0, 0, 0}, {T, 0, 0}, {W - T, H - q, 0}, {W - T, 0, 0},
                {W, 0, 0}, {W, H, 0}, {W - T, H, 0}, {T, q, 0}, {T, H, 0}});
}

void letter_d(double x) {
    constexpr double r = W / 2;
    outline(x, {{0, 0, 0}, {W, 0, r}, {W, H, r}, {0, H, 0}});
    outline(x, {{T, T, 0}, {W - T, T, r - T}, {W - T, H - T, r - T}, {T, H - T, 0}});
}

void letter_o(double x) {
    outline(x, {{0, 0, RO}, {W, 0, RO}, {W, H, RO}, {0, H, RO}});
    outline(x, {{T, T, RI}, {W - T, T, RI}, {W - T, H - T, RI}, {T, H - T, RI}});
}

}  // namespace

void draw_logo() {
    // Right-aligned on x 260, clear of the speed lines.
    constexpr double left = 260 - 7 * Pitch - W;
    void (*const letters[])(double) = {letter_s, letter_t, letter_r, letter_a,
                                       letter_n, letter_d, letter_o, letter_r};
    for (int i = 0; i < 8; ++i) letters[i](left + i * Pitch);

    for (int k = 0; k <= 3; ++k) draw_line(0, 42 + 5 * k, 38 + 5 * k, 42 + 5 * k, kColor);
}
