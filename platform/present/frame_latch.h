// What a window or page has shown, and the copy of the screen that a backend
// holds across a tone wait, so that a state the game shows only while the
// tone queue holds it is never skipped.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/screen/screen.h"

struct FrameVersions {
    static constexpr std::uint64_t kNothing = ~std::uint64_t{0};
    std::uint64_t pixel_version = kNothing, palette_version = kNothing, mode_version = kNothing;
    std::uint64_t overlay_version = kNothing;  // what is laid over the picture
    bool operator==(const FrameVersions&) const = default;
};

// The versions of the screen as the game has it now.
FrameVersions current_frame();

struct HeldFrame {
    bool held = false;
    FrameVersions frame;
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;
    std::array<Rgb6, 256> palette{};
};

// Copies the screen unless a copy is already held or it is what was shown.
void hold_frame(HeldFrame& held, const FrameVersions& shown);
