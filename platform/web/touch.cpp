// A touch screen's controls: its pad goes through the pad rules
// (touch_pad_pressed), its turn zones through the key path as the places of
// each cycle's turn keys (Module.strandor.pressKey), so they give exactly
// what a pad or a keyboard gives.
#include <emscripten.h>

#include "platform/web/web.h"
#include "platform/input/input.h"

namespace {

// The page's numbers for the pad's controls, in PadControl's order.
constexpr int kControls = static_cast<int>(PadControl::Other);

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void web_touch_pad(int control, int pressed, double ms) {
    if (control < 0 || control >= kControls) return;
    const auto c = static_cast<PadControl>(control);
    if (pressed)
        touch_pad_pressed(c, static_cast<std::uint64_t>(ms));
    else
        touch_pad_released(c);
}

// While a direction is held the page calls this now and then, for the repeat.
extern "C" EMSCRIPTEN_KEEPALIVE void web_touch_repeat(double ms) { pad_repeat_due(static_cast<std::uint64_t>(ms)); }

bool web_touch_repeating() { return machine::input.touch_pad.repeating.has_value(); }
