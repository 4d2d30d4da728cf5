#include "platform/web/dom/standard_pads.h"

#include <algorithm>
#include <cmath>

#include "platform/input/input.h"

namespace {

// The standard mapping's buttons that have a use; the rest are Other.
PadControl control_of(int button) {
    switch (button) {
    case 0: return PadControl::A;
    case 1: return PadControl::B;
    case 4: return PadControl::LeftShoulder;
    case 5: return PadControl::RightShoulder;
    case 8: return PadControl::Back;
    case 9: return PadControl::Start;
    case 12: return PadControl::Up;
    case 13: return PadControl::Down;
    case 14: return PadControl::Left;
    case 15: return PadControl::Right;
    default: return PadControl::Other;
    }
}

int axis_value(double v) {
    if (!std::isfinite(v)) return 0;
    return static_cast<int>(std::clamp(std::lround(v * 32767.0), -32768L, 32767L));
}

}  // namespace

void read_standard_pad(StandardPads& pads, int index, const StandardPadReading& now, std::uint64_t ms) {
    if (index < 0 || index >= kStandardPadIndices) return;
    StandardPadReading& last = pads.last[static_cast<std::size_t>(index)];
    // Another pad at the same index between two polls: the first one left.
    const bool same = now.connected && last.connected && now.identity == last.identity;
    if (last.connected && !same) pad_disconnected(index);
    if (!now.connected) {
        last = StandardPadReading{};
        return;
    }
    if (!same) {
        pad_connected(now.identity, index);
        last = StandardPadReading{.connected = true, .identity = now.identity};
    }
    // Buttons held when a pad first shows count as pressed then: a browser
    // shows a pad only once one of its buttons was pressed.
    for (int b = 0; b < 32; ++b) {
        const std::uint32_t bit = std::uint32_t{1} << b;
        if ((now.buttons & bit) == (last.buttons & bit)) continue;
        if (now.buttons & bit) pad_pressed(index, control_of(b), ms);
        else pad_released(index, control_of(b));
    }
    last.buttons = now.buttons;
    if (axis_value(now.stick_x) != axis_value(last.stick_x))
        pad_axis_moved(index, PadAxis::LeftX, axis_value(now.stick_x), ms);
    if (axis_value(now.stick_y) != axis_value(last.stick_y))
        pad_axis_moved(index, PadAxis::LeftY, axis_value(now.stick_y), ms);
    last.stick_x = now.stick_x;
    last.stick_y = now.stick_y;
}
