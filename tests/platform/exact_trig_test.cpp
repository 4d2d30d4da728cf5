#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <vector>

#include "platform/platform.h"
#include "platform/screen/raster.h"
#include "platform_fixture.h"

namespace {

constexpr double kPi = std::numbers::pi, inf = std::numeric_limits<double>::infinity();

// Same bits, so that signed zeros and NaN count too.
bool same(double a, double b) { return std::isnan(a) ? std::isnan(b) : a == b && std::signbit(a) == std::signbit(b); }

// The double nearest to a long double result, unless the result lies too
// close to halfway between two doubles for its own last bits to tell.
bool nearest_double(long double v, double& out) {
    out = static_cast<double>(v);
    const long double gap = std::nextafter(out, inf) - out;
    const long double off = std::fabs(std::fabs(v - static_cast<long double>(out)) - gap / 2);
    return off > std::ldexp(std::fabs(v), -60);
}

struct Inputs {
    std::uint64_t state = 42;
    double next() {  // [0, 1)
        std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return static_cast<double>((z ^ (z >> 31)) >> 11) * 0x1.0p-53;
    }
};

// (y, x) from an ellipse's centre to each pixel on or near its outline, as
// an arc of that radius measures the pixel's angle.
std::vector<std::pair<double, double>> pixel_directions() {
    std::vector<std::pair<double, double>> out;
    for (int rx = 1; rx <= 50; ++rx)
        for (const int ry : {rx, static_cast<int>(round_half_even(rx * 213.0 / 256.0))})
            for (int dx = -rx; dx <= rx; ++dx)
                for (int dy = -ry; dy <= ry; ++dy) {
                    const double x = static_cast<double>(dx) / rx, y = static_cast<double>(-dy) / ry;
                    if (std::fabs(x * x + y * y - 1) <= 2.0 / rx) out.emplace_back(y, x);
                }
    return out;
}

}  // namespace

TEST(ExactTrig, SpecialArgumentsFollowTheCLibrarysRules) {
    struct Case { double y, x, atan2; };
    const Case cases[] = {
        {0.0, 1.0, 0.0}, {-0.0, 1.0, -0.0}, {0.0, 0.0, 0.0}, {-0.0, 0.0, -0.0},
        {0.0, -0.0, kPi}, {-0.0, -0.0, -kPi}, {0.0, -1.0, kPi}, {-0.0, -1.0, -kPi},
        {1.0, 0.0, kPi / 2}, {-1.0, -0.0, -kPi / 2}, {1.0, 1.0, kPi / 4}, {-1.0, -1.0, -3 * kPi / 4},
        {inf, inf, kPi / 4}, {inf, -inf, 3 * kPi / 4}, {-inf, 5.0, -kPi / 2}, {5.0, inf, 0.0},
        {-5.0, -inf, -kPi}, {std::nan(""), 1.0, std::nan("")}, {1.0, std::nan(""), std::nan("")},
        {1e-300, 1e300, 0.0}, {1e300, 1e-300, kPi / 2}, {3.0, 4.0, 0.6435011087932844},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(same(exact_atan2(c.y, c.x), c.atan2)) << c.y << ", " << c.x << ": " << exact_atan2(c.y, c.x);
    }
    struct Angle { double x, sin, cos; };
    const Angle angles[] = {
        {0.0, 0.0, 1.0}, {-0.0, -0.0, 1.0}, {kPi / 2, 1.0, 0x1.1a62633145c07p-54},
        {kPi, 0x1.1a62633145c07p-53, -1.0}, {2 * kPi, -0x1.1a62633145c07p-52, 1.0},
        {inf, std::nan(""), std::nan("")}, {std::nan(""), std::nan(""), std::nan("")},
    };
    for (const Angle& a : angles) {
        EXPECT_TRUE(same(exact_sin(a.x), a.sin)) << "sin " << a.x << ": " << exact_sin(a.x);
        EXPECT_TRUE(same(exact_cos(a.x), a.cos)) << "cos " << a.x << ": " << exact_cos(a.x);
    }
}

// Checked against the C library's long double functions, whose extra bits
// tell the nearest double wherever the value is not almost halfway.
TEST(ExactTrig, ResultsAreTheExactValuesRounded) {
    if (std::numeric_limits<long double>::digits < 64) GTEST_SKIP() << "long double has no bits to spare here";
    Inputs in;
    std::vector<std::pair<double, double>> points = pixel_directions();
    for (int i = 0; i < 200000; ++i) {
        const int scale = static_cast<int>(in.next() * 80) - 40;
        points.emplace_back(std::ldexp(in.next() * 2 - 1, scale), in.next() * 2 - 1);
    }
    std::vector<double> angles;
    for (int a = 0; a <= 6284; ++a) angles.push_back(a / 1000.0);  // the spikes' ends
    for (int i = 0; i < 200000; ++i) angles.push_back(in.next() * 2 * kPi);
    for (int i = 0; i < 20000; ++i) angles.push_back(std::ldexp(in.next(), -static_cast<int>(in.next() * 40)));
    for (int k = -8; k <= 8; ++k) angles.push_back(k * kPi / 4);
    angles.push_back(0x1.9eb7148f354d6p+20);  // 5e-17 off 1081409 pi/2: every bit of pi counts

    int checked = 0, unclear = 0, wrong = 0;
    auto check = [&](double got, long double exact, const char* what, double arg) {
        double want = 0;
        if (!nearest_double(exact, want)) return void(++unclear);
        ++checked;
        if (got != want && ++wrong <= 10) ADD_FAILURE() << what << "(" << arg << ") = " << got << ", exactly " << want;
    };
    for (const auto& [y, x] : points)
        check(exact_atan2(y, x), std::atan2(static_cast<long double>(y), static_cast<long double>(x)), "atan2", y / x);
    for (const double a : angles) {
        check(exact_sin(a), std::sin(static_cast<long double>(a)), "sin", a);
        check(exact_cos(a), std::cos(static_cast<long double>(a)), "cos", a);
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_LT(unclear, checked / 50) << "too few results could be told";
}

// Against a bound, the angle for bounds falls on the side the exact angle
// falls on, also where the bound is the exact angle or a last bit off it.
TEST(ExactTrig, AngleForBoundsComparesAsTheExactAngleDoes) {
    constexpr double kTwoPi = 2 * kPi;
    Inputs in;
    std::vector<std::pair<double, double>> points = pixel_directions();
    for (int i = 0; i < 100000; ++i)  // some a hair off the x axis, where angles wrap
        points.emplace_back(std::ldexp(in.next() * 2 - 1, -static_cast<int>(in.next() * 60)), in.next() * 2 - 1);
    int wrong = 0;
    for (const auto& [y, x] : points) {
        double exact = exact_atan2(y, x);
        if (exact < 0) exact += kTwoPi;
        const double far = std::fmod(exact + 1, kTwoPi);
        for (const double bound : {exact, std::nextafter(exact, 10.0), std::nextafter(exact, -10.0), exact + 1e-14,
                                   exact - 1e-14, 0.0, kTwoPi}) {
            const double as_start = angle_for_bounds(y, x, bound, far), as_end = angle_for_bounds(y, x, far, bound);
            const bool ok = (as_start >= bound) == (exact >= bound) && (as_start <= bound) == (exact <= bound) &&
                            (as_end >= bound) == (exact >= bound) && (as_end <= bound) == (exact <= bound) &&
                            std::fabs(as_start - exact) < 1e-12;
            if (!ok && ++wrong <= 10)
                ADD_FAILURE() << "direction (" << x << ", " << y << "), exact angle " << exact << ", bound " << bound;
        }
    }
    EXPECT_EQ(wrong, 0);
}
