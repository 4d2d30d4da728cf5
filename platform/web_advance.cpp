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

GameTime game_time_at(double real) {
    return pace.game_anchor + static_cast<GameTime>((real - pace.real_anchor) * kUnitsPerSecond / 1000.0);
}

void anchor(double real, GameTime game) {
    pace.anchored = true;
    pace.real_anchor = real;
    pace.game_anchor = game;
}

double yield_to_page(int ms) {
    emscripten_sleep(static_cast<unsigned>(std::max(ms, 0)));
    web_read_pads();
    pace.last_yield = page_clock_ms();
    return pace.last_yield;
}

// Outside a round a hidden tab stops game time too (the browser saves its
// battery so): nothing moves while nobody can see it, and the game goes on
// by itself when it shows again.
double wait_while_hidden(double real) {
    if (!page_hidden()) return real;
    while (page_hidden()) real = yield_to_page(kPausedNapMs);
    anchor(real, machine.now);
    return real;
}

// The page has run: it may have been hidden or have lost the focus, or a key
// may have held the round. A held round keeps the game time it reached.
double after_page_ran(double real, GameTime target) {
    for (;;) {
        if (page_hidden()) hold_round();  // in a round only; elsewhere a hidden tab just stops time
        if (!game_time_held()) return wait_while_hidden(real);
        const GameTime reached = pace.anchored ? std::clamp(game_time_at(real), machine.now, target) : machine.now;
        web_hold_while_paused();
        real = pace.last_yield = page_clock_ms();
        anchor(real, reached);
    }
}

}  // namespace

void web_advance(GameTime target, WaitKind kind) {
    target = std::max(target, machine.now);
    if (kind == WaitKind::Tone) web_latch_frame();
    web_test_stop_if_due(target);

    double real = page_clock_ms();
    if (real - pace.last_yield >= kLongestRunMs) real = yield_to_page(0);
    real = after_page_ran(real, target);
    if (!pace.anchored || real - real_time_of(machine.now) > kDroppedLagMs) anchor(real, machine.now);

    for (;;) {
        const double ahead = real_time_of(target) - real;
        if (ahead <= kAllowedLeadMs) break;
        real = after_page_ran(yield_to_page(static_cast<int>(ahead)), target);
    }
    machine.now = target;
    web_test_deliver_keys();
    retire_tones(machine.now);
}

// Read by the page's tests and benchmarks.
extern "C" EMSCRIPTEN_KEEPALIVE double web_game_seconds() {
    return static_cast<double>(machine.now) / kUnitsPerSecond;
}
