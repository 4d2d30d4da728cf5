// atan2, cos and sin that give the same bits on every machine and in the
// browser. C libraries differ in the last bit of these (glibc even picks its
// variant by the CPU at run time), and a last bit can move an arc's end by a
// pixel. Here each result is the exact value rounded to the nearest double:
// it is worked out in double-double arithmetic (a pair hi + lo that carries
// about 106 bits) from +, -, *, / and sqrt alone, whose results IEEE 754
// fixes to the bit. The build keeps the compiler from fusing a * b + c,
// which would change the error terms below.
#include <algorithm>
#include <array>
#include <cmath>

#include "platform/platform.h"
#include "platform/screen/raster.h"

namespace {

struct DD {
    double hi = 0, lo = 0;  // |lo| <= half an ulp of hi
};

// a + b exactly, as the rounded sum and its error.
DD two_sum(double a, double b) {
    const double s = a + b, bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
}
DD fast_two_sum(double a, double b) {  // |a| >= |b| or a == 0
    const double s = a + b;
    return {s, b - (s - a)};
}

// a * b exactly: each factor cut into halves of 26 bits, whose products are exact.
DD two_product(double a, double b) {
    constexpr double kSplit = 134217729.0;  // 2^27 + 1
    const double p = a * b;
    const double ca = kSplit * a, ah = ca - (ca - a), al = a - ah;
    const double cb = kSplit * b, bh = cb - (cb - b), bl = b - bh;
    return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}

DD operator-(DD a) { return {-a.hi, -a.lo}; }

DD operator+(DD a, DD b) {
    DD s = two_sum(a.hi, b.hi);
    const DD t = two_sum(a.lo, b.lo);
    s = fast_two_sum(s.hi, s.lo + t.hi);
    return fast_two_sum(s.hi, s.lo + t.lo);
}
DD operator-(DD a, DD b) { return a + -b; }

DD operator*(DD a, DD b) {
    const DD p = two_product(a.hi, b.hi);
    return fast_two_sum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}

DD operator/(DD a, DD b) {
    const double q1 = a.hi / b.hi;
    const DD r1 = a - b * DD{q1};
    const double q2 = r1.hi / b.hi;
    const DD r2 = r1 - b * DD{q2};
    return fast_two_sum(q1, q2) + DD{r2.hi / b.hi};
}

DD square_root(DD a) {  // a > 0: one Newton step from the double root
    const double s = std::sqrt(a.hi);
    const DD r = a - two_product(s, s);
    return fast_two_sum(s, r.hi / (2 * s));
}

// Sum of c[n] * x^n for n < count, by Horner's rule.
template <std::size_t N>
DD polynomial(const std::array<DD, N>& c, std::size_t count, DD x) {
    DD sum = c[count - 1];
    for (std::size_t n = count - 1; n-- > 0;) sum = sum * x + c[n];
    return sum;
}

// pi/2 as the sum of three doubles, about 160 bits.
constexpr double kHalfPi1 = 0x1.921fb54442d18p+0, kHalfPi2 = 0x1.1a62633145c07p-54,
                 kHalfPi3 = -0x1.f1976b7ed8fbcp-110;
constexpr DD kHalfPi{kHalfPi1, kHalfPi2};
constexpr DD kPi{2 * kHalfPi1, 2 * kHalfPi2};

constexpr int kAtanSteps = 32;  // atan is tabled at k/32

struct Tables {
    std::array<DD, 24> odd_inverse{};     // (-1)^n / (2n + 1): the series of atan
    std::array<DD, 20> sin_series{};      // (-1)^n / (2n + 1)!
    std::array<DD, 20> cos_series{};      // (-1)^n / (2n)!
    std::array<DD, kAtanSteps + 1> atan{};  // atan(k / 32)
};

DD atan_series(const Tables& t, std::size_t terms, DD x) { return x * polynomial(t.odd_inverse, terms, x * x); }

Tables make_tables() {
    Tables t;
    for (std::size_t n = 0; n < t.odd_inverse.size(); ++n) {
        const DD v = DD{1} / DD{static_cast<double>(2 * n + 1)};
        t.odd_inverse[n] = n % 2 ? -v : v;
    }
    DD factorial{1};
    for (std::size_t n = 0; n < 2 * t.sin_series.size(); ++n) {
        if (n > 0) factorial = factorial * DD{static_cast<double>(n)};
        const DD v = DD{1} / factorial;
        const bool minus = (n / 2) % 2;
        (n % 2 ? t.sin_series[n / 2] : t.cos_series[n / 2]) = minus ? -v : v;
    }
    // Three halvings, atan(x) = 2 atan(x / (1 + sqrt(1 + x^2))), bring k/32
    // below tan(pi/32), where the series needs 20 terms.
    for (int k = 0; k <= kAtanSteps; ++k) {
        DD x{static_cast<double>(k) / kAtanSteps};
        for (int h = 0; h < 3; ++h) x = x / (DD{1} + square_root(DD{1} + x * x));
        t.atan[static_cast<std::size_t>(k)] = atan_series(t, 20, x) * DD{8};
    }
    return t;
}

const Tables& tables() {
    static const Tables t = make_tables();
    return t;
}

// atan(z) for 0 <= z <= 1: the table's nearest point c and
// atan(z) = atan(c) + atan((z - c) / (1 + z c)), where |z - c| <= 1/64.
DD atan_of_ratio(DD z) {
    const Tables& t = tables();
    const int k = static_cast<int>(z.hi * kAtanSteps + 0.5);
    const DD c{static_cast<double>(k) / kAtanSteps};
    const DD d = (z - c) / (DD{1} + z * c);
    return t.atan[static_cast<std::size_t>(k)] + atan_series(t, 11, d);
}

double with_sign(double x, bool minus) { return minus ? -x : x; }

}  // namespace

double exact_atan2(double y, double x) {
    if (std::isnan(x) || std::isnan(y)) return x + y;
    const bool minus = std::signbit(y), left = std::signbit(x);
    const double ay = std::fabs(y), ax = std::fabs(x);
    if (ay == 0) return with_sign(left ? kPi.hi : 0.0, minus);
    if (std::isinf(ay)) {
        if (!std::isinf(ax)) return with_sign(kHalfPi.hi, minus);
        return with_sign(left ? (kPi * DD{0.75}).hi : kPi.hi / 4, minus);
    }
    if (ax == 0) return with_sign(kHalfPi.hi, minus);
    if (std::isinf(ax)) return with_sign(left ? kPi.hi : 0.0, minus);

    // Scaled by a power of two (exactly) so the pieces of a product cannot overflow.
    int exponent = 0;
    std::frexp(std::max(ax, ay), &exponent);
    const double sy = std::ldexp(ay, -exponent), sx = std::ldexp(ax, -exponent);
    DD angle = sy <= sx ? atan_of_ratio(DD{sy} / DD{sx}) : kHalfPi - atan_of_ratio(DD{sx} / DD{sy});
    if (left) angle = kPi - angle;
    return with_sign(angle.hi, minus);
}

namespace {

// atan2 to within about 1e-15 (a few ulps), far inside kQuickError, with
// the same bits everywhere.
constexpr double kQuickError = 1e-13;

double quick_atan2(double y, double x) {
    const double ay = std::fabs(y), ax = std::fabs(x);
    // Zeros, infinities and NaN, and ratios that could lose bits as subnormals.
    if (!(ax >= 0x1p-500 && ay >= 0x1p-500 && ax <= 0x1p500 && ay <= 0x1p500)) return exact_atan2(y, x);
    const double small = std::min(ax, ay), large = std::max(ax, ay);
    // Each step below is good to a few ulps of 1 (about 1e-15 in all),
    // and the series leaves out less than (1/64)^9 / 9.
    const Tables& t = tables();
    const double z = small / large;
    const int k = static_cast<int>(z * kAtanSteps + 0.5);
    const double c = static_cast<double>(k) / kAtanSteps;
    const double d = (z - c) / (1 + z * c), d2 = d * d;
    double angle = t.atan[static_cast<std::size_t>(k)].hi + d * (1 + d2 * (-1.0 / 3 + d2 * (1.0 / 5 - d2 / 7)));
    if (ay > ax) angle = kHalfPi.hi - angle;
    if (std::signbit(x)) angle = kPi.hi - angle;
    return std::signbit(y) ? -angle : angle;
}

}  // namespace

// Twice the error covers the rounding of adding 2 pi to either angle.
double angle_for_bounds(double y, double x, double start, double end) {
    constexpr double kTwoPi = 2 * kPi.hi, kNear = 2 * kQuickError;
    double t = quick_atan2(y, x);
    if (std::fabs(t) > kNear) {  // on the same side of 0, where the angle wraps, as the exact one
        if (t < 0) t += kTwoPi;
        if (std::fabs(t - start) > kNear && std::fabs(t - end) > kNear) return t;
    }
    t = exact_atan2(y, x);
    return t < 0 ? t + kTwoPi : t;
}

namespace {

// x - k pi/2 with k the nearest whole number to x 2/pi; k mod 4 in `quarter`.
// Exact enough for |x| up to 2^30; beyond that the same steps still give the
// same bits everywhere, only further from the true value.
DD reduce(double x, int& quarter) {
    const double k = std::floor(x / kHalfPi1 + 0.5);
    const DD r = (DD{x} - two_product(k, kHalfPi1)) - two_product(k, kHalfPi2) - DD{k * kHalfPi3};
    quarter = static_cast<int>(std::fmod(k, 4.0));
    if (quarter < 0) quarter += 4;
    return r;
}

DD sin_near_zero(DD r) { return r * polynomial(tables().sin_series, 16, r * r); }
DD cos_near_zero(DD r) { return polynomial(tables().cos_series, 16, r * r); }

}  // namespace

double exact_sin(double x) {
    if (std::isnan(x) || std::isinf(x)) return x - x;
    if (x == 0) return x;  // keeps the sign of a zero, which the sums below lose
    int quarter = 0;
    const DD r = reduce(x, quarter);
    switch (quarter) {
    case 0: return sin_near_zero(r).hi;
    case 1: return cos_near_zero(r).hi;
    case 2: return -sin_near_zero(r).hi;
    default: return -cos_near_zero(r).hi;
    }
}

double exact_cos(double x) {
    if (std::isnan(x) || std::isinf(x)) return x - x;
    int quarter = 0;
    const DD r = reduce(x, quarter);
    switch (quarter) {
    case 0: return cos_near_zero(r).hi;
    case 1: return -sin_near_zero(r).hi;
    case 2: return -cos_near_zero(r).hi;
    default: return sin_near_zero(r).hi;
    }
}
