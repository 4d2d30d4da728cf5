// Game time held in step with the page's clock, as in the window. Every wait
// yields to the browser (ASYNCIFY unwinds the game's own loop and resumes it
// later), so key events, animation frames and audio run in between.
#include <emscripten.h>

#include <algorithm>

#include "platform/web_internal.h"

namespace {

constexpr double kAllowedLeadMs = 1;
constexpr double kDroppedLagMs = 100;
// A game that is behind still lets the page breathe this often.
constexpr double kLongestRunMs = 8;
constexpr int kPausedNapMs = 50;

struct Pace {
    bool anchored = false;
    double real_anchor = 0;  // ms of the page clock
    GameTime game_anchor = 0;
    double last_yield = 0;
};

Pace pace;

EM_JS(double, page_clock_ms, (), { return performance.now(); });
EM_JS(int, page_hidden, (), { return document.hidden ? 1 : 0; });

double real_time_of(GameTime t) {
    return pace.real_anchor + static_cast<double>(t - pace.game_anchor) * 1000.0 / kUnitsPerSecond;
}

void anchor(double real, GameTime game) {
    pace.anchored = true;
    pace.real_anchor = real;
    pace.game_anchor = game;
}

double yield_to_page(int ms) {
    emscripten_sleep(static_cast<unsigned>(std::max(ms, 0)));
    pace.last_yield = page_clock_ms();
    return pace.last_yield;
}

// A hidden tab stops game time, as focus loss does in the window: nothing
// moves while nobody can see it, and play resumes where it stopped.
double wait_while_hidden(double real) {
    if (!page_hidden()) return real;
    while (page_hidden()) real = yield_to_page(kPausedNapMs);
    anchor(real, machine.now);
    return real;
}

}  // namespace

void web_advance(GameTime target, WaitKind kind) {
    target = std::max(target, machine.now);
    if (kind == WaitKind::Tone) web_latch_frame();
    web_test_stop_if_due(target);

    double real = page_clock_ms();
    if (real - pace.last_yield >= kLongestRunMs) real = yield_to_page(0);
    real = wait_while_hidden(real);
    if (!pace.anchored || real - real_time_of(machine.now) > kDroppedLagMs) anchor(real, machine.now);

    for (;;) {
        const double ahead = real_time_of(target) - real;
        if (ahead <= kAllowedLeadMs) break;
        real = wait_while_hidden(yield_to_page(static_cast<int>(ahead)));
    }
    machine.now = target;
    web_test_deliver_keys();
    retire_tones(machine.now);
}

// Read by the page's tests and benchmarks.
extern "C" EMSCRIPTEN_KEEPALIVE double web_game_seconds() {
    return static_cast<double>(machine.now) / kUnitsPerSecond;
}
