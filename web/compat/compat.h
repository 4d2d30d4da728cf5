// Force-included by the web build only: Debian's emscripten 3.1.6 libc++
// lacks std::bit_cast and the ranges algorithms. Each stand-in steps aside
// where the library has the real one.
#pragma once

#include <iterator>
#include <version>

#ifndef __cpp_lib_bit_cast
namespace std {
template <class To, class From>
constexpr To bit_cast(const From& from) noexcept {
    return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif

#ifndef __cpp_lib_ranges
namespace std::ranges {
template <class Range, class T>
constexpr auto find(Range&& range, const T& value) {
    auto it = std::begin(range);
    const auto end = std::end(range);
    while (it != end && !(*it == value)) ++it;
    return it;
}
}  // namespace std::ranges
#endif
