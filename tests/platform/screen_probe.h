// Reading drawn shapes back off the headless screen.
#pragma once

#include <climits>

#include "platform/headless/headless.h"

// The limits start the wrong way round, so the first pixel found sets all four. Without one, count
// is 0 and the sizes are 0, which also avoids subtracting the extreme values.
struct Extent {
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
    int count = 0;
    int width() const { return count ? right - left + 1 : 0; }
    int height() const { return count ? bottom - top + 1 : 0; }
};

// Takes in every pixel of the colour, so separate shapes in it share one box.
inline Extent extent_of(int color) {
    Extent e;
    for (int y = 0; y < machine::screen.height; ++y)
        for (int x = 0; x < machine::screen.width; ++x)
            if (headless::pixel(x, y) == color) {
                e.left = std::min(e.left, x), e.right = std::max(e.right, x);
                e.top = std::min(e.top, y), e.bottom = std::max(e.bottom, y);
                ++e.count;
            }
    return e;
}
