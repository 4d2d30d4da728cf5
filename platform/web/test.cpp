// Test hooks of the page, on only when its address says "?test": a fixed
// clock reading, keys at game times, and stops where the game holds its
// time while the driver reads the screen. Game code never sees them.
#include <emscripten.h>

#include <string>

#include "platform/machine/build_info.h"

#include "platform/input/input.h"
#include "platform/machine/game_time.h"
#include "platform/machine/test_seam.h"
#include "platform/online/peer.h"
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

// A peer of the online core on the page's own link, pumped by the page's
// waits while the game runs on: the browser tests try the link against a
// real rooms server with it.
struct LinkProbe {
    bool on = false;
    online::Peer peer;
    Link link;
    std::string json;
};

LinkProbe probe;

std::int64_t now_ms() { return static_cast<std::int64_t>(emscripten_get_now()); }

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

// The driver writes "URL CODE NAME" here (no allocation while the game sleeps).
char link_field[512];

extern "C" EMSCRIPTEN_KEEPALIVE char* web_test_link_field() { return link_field; }

extern "C" EMSCRIPTEN_KEEPALIVE void web_test_link_hello(int role) {
    if (!test.on) return;
    link_field[sizeof link_field - 1] = '\0';
    std::string words[3];
    int word = 0;
    for (const char* c = link_field; *c; ++c) {
        if (*c == ' ' && word < 2) ++word;
        else words[word] += *c;
    }
    if (probe.on) link_close(probe.link);
    probe = {};
    probe.on = true;
    probe.link = web_link_open(words[0]);
    online::peer_hello(probe.peer, static_cast<online::Role>(role), words[1], words[2], kProgramVersion, now_ms());
}

extern "C" EMSCRIPTEN_KEEPALIVE const char* web_test_link_state() {
    std::string why;
    const LinkStatus status = probe.on ? link_status(probe.link, why) : LinkStatus::Closed;
    probe.json = web_room_json(probe.peer, status, why);
    return probe.json.c_str();
}

void web_test_pump_link() {
    if (probe.on) peer_pump(probe.peer, probe.link, now_ms());
}
