// Arcs whose pixels hang on the last bit of an angle, a cosine or a sine,
// each kind and radius in one line of hashes: every spike the game can draw,
// and arcs whose ends lie exactly on an outline pixel's angle or where an
// end's x or y is half a pixel off a whole one.
#include "telling_arcs.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "game/spike.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"

namespace {

constexpr int kCentreX = 160, kCentreY = 100;

// The pixels an arc drew round the centre, in one number; they are cleared
// for the next one.
std::uint64_t take_pixels(int reach, std::uint64_t h) {
    ScreenModel& s = machine::screen;
    for (int y = std::max(0, kCentreY - reach); y <= std::min(s.height - 1, kCentreY + reach); ++y)
        for (int x = std::max(0, kCentreX - reach); x <= std::min(s.width - 1, kCentreX + reach); ++x) {
            std::uint8_t& p = s.pixels[static_cast<std::size_t>(y * s.width + x)];
            if (p == 0) continue;
            h = (h ^ static_cast<std::uint64_t>(y * s.width + x)) * 0x100000001b3ULL;
            p = 0;
        }
    return h;
}

// Half the chord at `at`, as the drawing works it out.
int half_chord(int along, int across, int at) {
    if (along == 0) return across;
    const double root = std::sqrt(static_cast<double>(along - std::abs(at)) * (along + std::abs(at)));
    return static_cast<int>(round_half_even(across * root / along));
}

// Angles at which an arc's end falls exactly on a pixel of the outline, or
// where an end's x or y is half a pixel off a whole one: there the last bit
// of an angle, a cosine or a sine decides.
std::vector<double> telling_angles(int rx, int ry) {
    std::vector<std::pair<double, double>> points;  // (x, y) on the circle the ellipse squashes to
    for (int d = -rx; d <= rx; ++d)
        for (const int h : {-half_chord(rx, ry, d), half_chord(rx, ry, d)})
            points.emplace_back(rx ? static_cast<double>(d) / rx : 0.0, ry ? static_cast<double>(h) / ry : 0.0);
    for (int d = -ry; d <= ry; ++d)
        for (const int w : {-half_chord(ry, rx, d), half_chord(ry, rx, d)})
            points.emplace_back(rx ? static_cast<double>(w) / rx : 0.0, ry ? static_cast<double>(d) / ry : 0.0);
    for (int k = -rx; k < rx; ++k) {
        const double c = (k + 0.5) / rx, s = std::sqrt(1 - c * c);
        points.emplace_back(c, s);
        points.emplace_back(c, -s);
    }
    for (int k = -ry; k < ry; ++k) {
        const double c = (k + 0.5) / ry, s = std::sqrt(1 - c * c);
        points.emplace_back(s, c);
        points.emplace_back(-s, c);
    }
    std::vector<double> angles;
    constexpr double kTwoPi = 6.283185307179586;
    for (const auto& [x, y] : points) {
        const double t = exact_atan2(y, x);
        angles.push_back(t < 0 ? t + kTwoPi : t);
    }
    return angles;
}

}  // namespace

void print_telling_arcs() {
    headless::reset();
    set_display_mode(DisplayMode::Graphics320);
    long drawn = 0;
    for (int r = 0; r <= 20; ++r) {
        std::uint64_t h = 0xcbf29ce484222325ULL;
        for (long a = 0; a <= 6283; ++a, ++drawn) {
            draw_spike(kCentreX, kCentreY, r, a, 7);
            h = take_pixels(r + 1, h);
        }
        std::printf("spikes of radius %d: %016llx\n", r, static_cast<unsigned long long>(h));
    }
    // The game's default squash up to the largest arc of a field, and the
    // round one of the intro and the logo.
    for (const double aspect : {213.0 / 256.0, 1.0}) {
        for (int r = 0; r <= (aspect < 1 ? 50 : 24); ++r) {
            std::uint64_t h = 0xcbf29ce484222325ULL;
            for (const double t : telling_angles(r, static_cast<int>(round_half_even(r * aspect)))) {
                for (const double other : {t - 0.3, t + 0.3}) {
                    draw_circle(kCentreX, kCentreY, r, 7, std::min(t, other), std::max(t, other), aspect);
                    h = take_pixels(r + 1, h);
                    ++drawn;
                }
            }
            std::printf("arcs ending where a last bit tells, radius %d, aspect %.4f: %016llx\n", r, aspect,
                        static_cast<unsigned long long>(h));
        }
    }
    std::printf("arcs: %ld drawn\n", drawn);
}

