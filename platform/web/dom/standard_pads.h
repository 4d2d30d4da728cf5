// Pads as a browser reads them: a snapshot per pad in the Gamepad API's
// "standard" mapping, polled rather than sent as events. The changes from one
// reading to the next become the pad core's events, as the window's SDL
// events do. No browser here: the web backend hands in the readings, and
// tests run it natively.
#pragma once

#include <array>
#include <cstdint>
#include <string>

// The browser's gamepad indices that are read; a few beyond the four places.
constexpr int kStandardPadIndices = 8;

struct StandardPadReading {
    bool connected = false;
    std::string identity;          // Gamepad.id
    std::uint32_t buttons = 0;     // bit i: buttons[i].pressed
    double stick_x = 0, stick_y = 0;  // the left stick, -1..1, negative left or up
};

// What the last poll read at each index; the web backend keeps one.
struct StandardPads {
    std::array<StandardPadReading, kStandardPadIndices> last{};
};

// The pad at browser index `index` reads `now`: connects, disconnects,
// presses, releases and moves its stick in the pad core (platform/input/input.h).
void read_standard_pad(StandardPads& pads, int index, const StandardPadReading& now, std::uint64_t ms);
