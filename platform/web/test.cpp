// Test hooks of the page, on only when its address says "?test": a fixed
// clock reading, keys at game times, and stops where the game holds its
// time while the driver reads the screen. Game code never sees them.
#include <emscripten.h>

#include <string>

#include "platform/input/input.h"
#include "platform/machine/game_time.h"
#include "platform/machine/test_seam.h"
#include "platform/screen/screen.h"
#include "platform/web/dom/test_script.h"
#include "platform/web/web.h"

namespace {

struct WebTest {
    bool on = false;
    TestScript script;
    GameTime stopped_at = -1;  // the stop being held, or -1
};

WebTest test;

}  // namespace

// Called by the page before main, with its query string.
extern "C" EMSCRIPTEN_KEEPALIVE int web_test_set_up(const char* query) {
    auto script = parse_test_script(query);
    if (!script) return 0;
    test.on = true;
    test.script = std::move(*script);
    machine::test_seam.fixed_clock = test.script.clock;
    return 1;
}

extern "C" EMSCRIPTEN_KEEPALIVE double web_test_stopped_at() { return static_cast<double>(test.stopped_at); }
extern "C" EMSCRIPTEN_KEEPALIVE void web_test_go_on() { test.stopped_at = -1; }

// The screen as the game holds it, for the driver to compare.
static_assert(sizeof(Rgb6) == 3, "the driver reads the palette as 768 bytes");
extern "C" EMSCRIPTEN_KEEPALIVE const std::uint8_t* web_screen_pixels() { return machine::screen.pixels.data(); }
extern "C" EMSCRIPTEN_KEEPALIVE int web_screen_width() { return machine::screen.width; }
extern "C" EMSCRIPTEN_KEEPALIVE int web_screen_height() { return machine::screen.height; }
extern "C" EMSCRIPTEN_KEEPALIVE const Rgb6* web_screen_palette() { return machine::screen.palette.data(); }

bool web_test_holds(GameTime target) {
    if (!test.on) return false;
    if (test.stopped_at < 0)
        if (const auto stop = take_due_stop(test.script, target)) test.stopped_at = *stop;
    return test.stopped_at >= 0;
}

void web_test_deliver_keys() {
    if (!test.on) return;
    for (std::string& key : take_due_keys(test.script, machine::clock.now)) push_key(std::move(key));
}

bool web_test_pending() { return test.on && (!test.script.keys.empty() || !test.script.stops.empty()); }
