// How large the window may grow. Every picture the present path makes, and
// the window surface SDL keeps for it, has the window's size: beyond a bound
// that costs gigabytes, and SDL's own size arithmetic overflows.
#include <algorithm>

#include "platform/sdl/sdl.h"

namespace {

// An 8K screen is 7680 x 4320.
constexpr int kLargestSide = 8192;

bool shrink_wanted = false;

// The largest display's bounds, which full screen needs, within the bound.
SDL_Rect largest_window() {
    SDL_Rect largest{0, 0, 0, 0};
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
        SDL_Rect bounds{};
        if (SDL_GetDisplayBounds(i, &bounds) != 0) continue;
        largest.w = std::max(largest.w, bounds.w);
        largest.h = std::max(largest.h, bounds.h);
    }
    if (largest.w <= 0 || largest.h <= 0) largest.w = largest.h = kLargestSide;
    largest.w = std::min(largest.w, kLargestSide);
    largest.h = std::min(largest.h, kLargestSide);
    return largest;
}

// SDL's software renderer makes a surface of the window's new size the
// moment it hears of it, inside the event pump, before the present could
// refuse. So the news of a size too large is held back from everyone.
int SDLCALL hold_back_huge_sizes(void*, SDL_Event* event) {
    if (event->type != SDL_WINDOWEVENT || event->window.event != SDL_WINDOWEVENT_SIZE_CHANGED) return 1;
    SDL_Window* window = SDL_GetWindowFromID(event->window.windowID);
    if (!window || sdl_window_size_allowed(window)) return 1;
    shrink_wanted = true;
    return 0;
}

}  // namespace

// Setting a filter drops the events that wait, so this comes before there
// is a window to send any.
void sdl_hold_back_huge_sizes() { SDL_SetEventFilter(hold_back_huge_sizes, nullptr); }

void sdl_limit_window_size(SDL_Window* window) {
    const SDL_Rect largest = largest_window();
    SDL_SetWindowMaximumSize(window, largest.w, largest.h);
}

bool sdl_window_size_allowed(SDL_Window* window) {
    int w = 0, h = 0;
    SDL_GetWindowSizeInPixels(window, &w, &h);
    return w <= kLargestSide && h <= kLargestSide;
}

void sdl_shrink_window_if_too_large(SDL_Window* window) {
    // Without a window manager nothing holds the window to its maximum.
    if (!shrink_wanted || sdl_window_size_allowed(window)) return;
    shrink_wanted = false;
    const SDL_Rect largest = largest_window();
    SDL_SetWindowSize(window, largest.w, largest.h);
}
