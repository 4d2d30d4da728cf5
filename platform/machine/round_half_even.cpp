#include <cmath>

#include "platform/platform.h"

// Beyond 2^52 a double has no fraction left, so saturating there loses
// nothing a screen could show and keeps all pixel arithmetic in range.
long round_half_even(double value) {
    constexpr double kLimit = 4503599627370496.0;  // 2^52
    if (std::isnan(value)) return 0;
    if (value >= kLimit) return static_cast<long>(kLimit);
    if (value <= -kLimit) return -static_cast<long>(kLimit);
    // Most callers pass whole numbers; the move step leans on this.
    if (const long whole = static_cast<long>(value); static_cast<double>(whole) == value) return whole;
    const double below = std::floor(value);
    const double fraction = value - below;
    long result = static_cast<long>(below);
    if (fraction > 0.5 || (fraction == 0.5 && (result & 1) != 0)) ++result;
    return result;
}
