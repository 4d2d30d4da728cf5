// Arcs drawn by the exact atan2, cos and sin against arcs drawn as before,
// with the C library's: the pixel sets of every spike the game can draw, of
// millions of arcs as the circle fragments field draws them, and of the
// quarter arcs of the intro and the logo; then, as a figure only, arcs built
// to end exactly where a last bit decides. Also what an arc costs either way.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "bench/bench.h"
#include "game/fields.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "platform/screen/raster.h"
#include "platform/screen/screen.h"

namespace before {

// The drawing of arcs as it was, word for word but for the names.
constexpr double kTwoPi = 6.283185307179586;

long libm_calls = 0, libm_not_exact = 0;
bool count_libm = false;

double counted(double value, double exact) {
    if (count_libm) {
        ++libm_calls;
        libm_not_exact += value != exact;
    }
    return value;
}
double atan2(double y, double x) { return counted(std::atan2(y, x), count_libm ? exact_atan2(y, x) : 0); }
double cos(double a) { return counted(std::cos(a), count_libm ? exact_cos(a) : 0); }
double sin(double a) { return counted(std::sin(a), count_libm ? exact_sin(a) : 0); }

struct ArcEnd {
    double angle = 0;
    bool wedge = false;
};

ArcEnd arc_end(std::optional<double> given, double fallback) {
    if (!given) return {fallback, false};
    double a = std::isnan(*given) ? 0.0 : *given;
    const bool wedge = a < 0;
    a = std::min(std::fabs(a), kTwoPi);
    return {a, wedge};
}

struct Ellipse {
    Point centre;
    Coord rx = 0, ry = 0;
    bool full = true;
    double start = 0, end = kTwoPi;
};

bool on_arc(const Ellipse& e, Coord dx, Coord dy) {
    if (e.full) return true;
    const double nx = e.rx ? static_cast<double>(dx) / static_cast<double>(e.rx) : 0.0;
    const double ny = e.ry ? static_cast<double>(-dy) / static_cast<double>(e.ry) : 0.0;
    double t = atan2(ny, nx);
    if (t < 0) t += kTwoPi;
    return e.start <= e.end ? (t >= e.start && t <= e.end) : (t >= e.start || t <= e.end);
}

void plot_outline(const Ellipse& e, Coord dx, Coord dy, std::uint8_t color) {
    const Coord x = e.centre.x + dx, y = e.centre.y + dy;
    if (in_view(x, y) && on_arc(e, dx, dy)) plot(x, y, color);
}

Coord half_chord(Coord along, Coord across, Coord at) {
    if (along == 0) return across;
    const Coord a = at < 0 ? -at : at;
    const double root = std::sqrt(static_cast<double>(along - a) * static_cast<double>(along + a));
    return round_half_even(static_cast<double>(across) * root / static_cast<double>(along));
}

Point arc_point(const Ellipse& e, double angle) {
    return {e.centre.x + round_half_even(static_cast<double>(e.rx) * cos(angle)),
            e.centre.y - round_half_even(static_cast<double>(e.ry) * sin(angle))};
}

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

void draw_circle(double cx, double cy, double radius, int color, std::optional<double> start,
                 std::optional<double> end, std::optional<double> aspect = std::nullopt) {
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
        const Point a = arc_point(e, e.start), b = arc_point(e, e.end);
        plot(a.x, a.y, c);
        plot(b.x, b.y, c);
        if (from.wedge) raster_line(e.centre, a, c);
        if (to.wedge) raster_line(e.centre, b, c);
    }
    mark_pixels_changed();
}

}  // namespace before

namespace {

struct Dice {
    std::uint64_t state = 2718281828;
    double next() {
        std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return static_cast<double>((z ^ (z >> 31)) >> 11) * 0x1.0p-53;
    }
};

struct Tally {
    long arcs = 0, differing = 0;
    double new_seconds = 0, old_seconds = 0;
};

// Draws an arc both ways round the screen point (x, y), reaching at most
// `reach`, compares the two, and leaves the screen blank.
struct Arc {
    double x, y, radius;
    std::optional<double> start, end, aspect;
};

std::vector<std::uint8_t> drawn;

void compare(const Arc& a, int reach, Tally& tally) {
    ScreenModel& s = machine::screen;
    const int cx = static_cast<int>(round_half_even(a.x)) + s.origin_x, cy = static_cast<int>(round_half_even(a.y)) + s.origin_y;
    const int x1 = std::max(0, cx - reach), x2 = std::min(s.width - 1, cx + reach);
    const int y1 = std::max(0, cy - reach), y2 = std::min(s.height - 1, cy + reach);
    const std::size_t width = x1 <= x2 ? static_cast<std::size_t>(x2 - x1 + 1) : 0;
    auto row = [&](int y) { return &s.pixels[static_cast<std::size_t>(y * s.width + x1)]; };
    double t = wall_seconds();
    draw_circle(a.x, a.y, a.radius, 9, a.start, a.end, a.aspect);
    tally.new_seconds += wall_seconds() - t;
    drawn.resize(width * static_cast<std::size_t>(std::max(0, y2 - y1 + 1)));
    for (int y = y1; y <= y2 && width; ++y) {
        std::memcpy(&drawn[(y - y1) * width], row(y), width);
        std::memset(row(y), 0, width);
    }
    t = wall_seconds();
    before::draw_circle(a.x, a.y, a.radius, 9, a.start, a.end, a.aspect);
    tally.old_seconds += wall_seconds() - t;
    bool same = true;
    for (int y = y1; y <= y2 && width; ++y) {
        same = same && std::memcmp(&drawn[(y - y1) * width], row(y), width) == 0;
        std::memset(row(y), 0, width);
    }
    ++tally.arcs;
    tally.differing += !same;
}

void report(const char* name, const Tally& t) {
    report_figure(std::string("arcs_") + name + "_compared", static_cast<double>(t.arcs), "arcs");
    report_figure(std::string("arcs_") + name + "_differing", static_cast<double>(t.differing), "arcs");
}

// Where an end's x or y lies half a pixel off a whole one, or the end sits on
// an outline pixel's own angle: the arcs on which a last bit can tell.
std::vector<double> telling_angles(int rx, int ry) {
    std::vector<std::pair<double, double>> points;
    for (int d = -rx; d <= rx; ++d)
        for (const Coord h : {-before::half_chord(rx, ry, d), before::half_chord(rx, ry, d)})
            points.emplace_back(rx ? static_cast<double>(d) / rx : 0.0, ry ? static_cast<double>(h) / ry : 0.0);
    for (int d = -ry; d <= ry; ++d)
        for (const Coord w : {-before::half_chord(ry, rx, d), before::half_chord(ry, rx, d)})
            points.emplace_back(rx ? static_cast<double>(w) / rx : 0.0, ry ? static_cast<double>(d) / ry : 0.0);
    for (int k = -rx; k < rx; ++k) {
        const double c = (k + 0.5) / rx;
        points.emplace_back(c, std::sqrt(1 - c * c));
        points.emplace_back(c, -std::sqrt(1 - c * c));
    }
    for (int k = -ry; k < ry; ++k) {
        const double c = (k + 0.5) / ry;
        points.emplace_back(std::sqrt(1 - c * c), c);
        points.emplace_back(-std::sqrt(1 - c * c), c);
    }
    std::vector<double> angles;
    for (const auto& [x, y] : points) {
        const double t = exact_atan2(y, x);
        angles.push_back(t < 0 ? t + before::kTwoPi : t);
    }
    return angles;
}

}  // namespace

int main(int argc, char** argv) {
    const long random_arcs = argc > 1 ? std::atol(argv[1]) : 2000000;
    headless::reset();
    set_display_mode(DisplayMode::Graphics320);
    Dice dice;

    // Every spike: the explosion's debris and the straw and spluts fields,
    // at every radius they round to and every angle they draw.
    Tally spikes;
    before::count_libm = true;
    for (int r = 0; r <= 20; ++r)
        for (long a = 0; a <= 6283; ++a)
            compare({160, 100, static_cast<double>(r), -static_cast<double>(a) / 1000,
                     -static_cast<double>(a + 1) / 1000, std::nullopt}, r + 2, spikes);
    before::count_libm = false;
    report("spikes", spikes);
    const long spike_calls = before::libm_calls, spike_not_exact = before::libm_not_exact;

    // As the circle fragments field draws them, in the view of the playing area.
    set_view(1, 1, 311, 151, ViewOrigin::Relative);
    // The first of them also count the C library's results that are not the
    // exact ones; the rest give the speeds.
    Tally fragments, counted;
    for (long i = 0; i < random_arcs; ++i) {
        before::count_libm = i < 20000;
        const double x = dice.next() * 309, y = dice.next() * 149;
        const double start = dice.next() * 6.283, end = dice.next() * 6.283, radius = dice.next() * 50;
        compare({x, y, radius, start, end, std::nullopt}, 53, before::count_libm ? counted : fragments);
    }
    before::count_libm = false;
    reset_view();
    fragments.arcs += counted.arcs;
    fragments.differing += counted.differing;
    report("fragments", fragments);

    // The intro's letters (the large screen, round) and the logo (round on
    // the small one): quarters whose ends lie on the axes.
    Tally quarters;
    constexpr double kPi = 3.141592653589793;
    for (const DisplayMode mode : {DisplayMode::Graphics640, DisplayMode::Graphics320}) {
        set_display_mode(mode);
        const double x = mode == DisplayMode::Graphics640 ? 320 : 160, y = mode == DisplayMode::Graphics640 ? 240 : 100;
        const std::optional<double> aspect = mode == DisplayMode::Graphics640 ? std::nullopt : std::optional(1.0);
        for (int r = 0; r <= 30; ++r)
            for (int q = 0; q < 4; ++q) {
                compare({x, y, static_cast<double>(r), q * kPi / 2, (q + 1) * kPi / 2, aspect}, r + 2, quarters);
                compare({x, y, static_cast<double>(r), (q + 1) * kPi / 2, q * kPi / 2, aspect}, r + 2, quarters);
            }
    }
    report("quarters", quarters);

    // Arcs built to end just where a last bit decides: not the game's own.
    set_display_mode(DisplayMode::Graphics320);
    Tally telling;
    for (const double aspect : {213.0 / 256.0, 1.0})
        for (int r = 0; r <= 50; ++r)
            for (const double t : telling_angles(r, static_cast<int>(round_half_even(r * aspect))))
                for (const double other : {t - 0.3, t + 0.3})
                    compare({160, 100, static_cast<double>(r), std::min(t, other), std::max(t, other), aspect}, r + 2,
                            telling);
    report("built_to_tell", telling);

    report_figure("arcs_libm_results_not_exact", static_cast<double>(spike_not_exact + before::libm_not_exact),
                  "of " + std::to_string(spike_calls + before::libm_calls) + " atan2, cos and sin results");
    const double timed = static_cast<double>(fragments.arcs - counted.arcs);
    report_figure("arcs_exact_per_second", timed / fragments.new_seconds, "arcs/s");
    report_figure("arcs_libm_per_second", timed / fragments.old_seconds, "arcs/s");
    const long compared = spikes.arcs + fragments.arcs + quarters.arcs;
    report_goal("the game's arcs (" + std::to_string(compared) + ") draw the pixels they drew with the C library",
                spikes.differing + fragments.differing + quarters.differing == 0);
    return 0;
}
