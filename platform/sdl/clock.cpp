// The monotonic clock the window goes by: the pacer and the speaker read it.
#include "platform/sdl/sdl.h"

std::int64_t sdl_clock_ns(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}
