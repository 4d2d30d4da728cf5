// Pads through the browser's Gamepad API: once the browser has told of a pad
// the page reads navigator.getGamepads() on every animation frame and after
// every wait of the game, and hands each pad's snapshot here.
#include <emscripten.h>

#include <algorithm>

#include "platform/input/input.h"
#include "platform/web/dom/standard_pads.h"
#include "platform/web/web.h"

namespace {

// The page writes Gamepad.id here (UTF-8, NUL-terminated) before each reading.
constexpr int kIdentityBytes = 256;
char identity_field[kIdentityBytes];

StandardPads pads;

EM_JS(void, page_read_pads, (), { Module.strandor.readPads(); });

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE char* web_pad_identity_field() { return identity_field; }
extern "C" EMSCRIPTEN_KEEPALIVE int web_pad_identity_bytes() { return kIdentityBytes; }

extern "C" EMSCRIPTEN_KEEPALIVE void web_pad_read(int index, int connected, int buttons, double stick_x,
                                                  double stick_y, double ms) {
    identity_field[kIdentityBytes - 1] = '\0';
    StandardPadReading reading;
    reading.connected = connected != 0;
    if (reading.connected) reading.identity = identity_field;
    reading.buttons = static_cast<std::uint32_t>(buttons);
    reading.stick_x = stick_x, reading.stick_y = stick_y;
    read_standard_pad(pads, index, reading, static_cast<std::uint64_t>(ms));
}

extern "C" EMSCRIPTEN_KEEPALIVE void web_pads_read(double ms) { pad_repeat_due(static_cast<std::uint64_t>(ms)); }

void web_read_pads() { page_read_pads(); }

bool web_pads_connected() {
    return std::any_of(pads.last.begin(), pads.last.end(), [](const StandardPadReading& r) { return r.connected; });
}
