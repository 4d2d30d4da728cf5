// Game time held in step with the page's clock, as in the window. Every wait
// yields to the browser (ASYNCIFY unwinds the game's own loop and resumes it
// later), so key events, animation frames and audio run in between.
//
// As in the window, a polling pass that finds the game ahead has nothing to
// show before the next picture. When the screen changed it waits for the
// next animation frame, whose callback runs the passes up to that moment
// just before it draws them; otherwise it waits for the next refresh
// boundary. A wait for the refresh with a change to show ends at the first
// frame from its boundary on, as nothing shows it sooner: the glowing menu
// wakes the page once a frame, not at the boundary and again at the frame.
// A still screen asks for no animation frames, each of which costs the
// browser a composited frame. A tone wait ends on time, and a key ends any
// wait at once.
//
// Outside a round a still screen that only polls the keys waits for a key:
// nothing the game does then depends on how much time passes. The page then
// rests until an event instead of waking once a refresh, and that time is
// held as a paused round's is, so the game goes on from where it rested.
#include <emscripten.h>

#include <algorithm>

#include "platform/frame_latch.h"
#include "platform/web_internal.h"

namespace {

constexpr double kAllowedLeadMs = 1;
constexpr double kDroppedLagMs = 100;
// A game that is behind still lets the page breathe this often.
constexpr double kLongestRunMs = 8;
constexpr int kPausedNapMs = 50;
// A frame that does not come (a page the browser throttles) holds the game
// no longer than this past its refresh.
constexpr double kFrameLateMs = 100;
// The browser hands out a pad's buttons only when asked: with a pad
// connected every wait ends this soon to read them, twice a refresh.
constexpr double kPadReadMs = 500.0 / kRefreshHz;
// A rest is cut this short, in case a wake-up went astray.
constexpr double kLongestRestMs = 1000;
// Only polls, and no change on the screen, for this long: a still screen.
constexpr GameTime kStillFor = kUnitsPerSecond / 10;

struct Pace {
    bool anchored = false;
    double real_anchor = 0;  // ms of the page clock
    GameTime game_anchor = 0;
    double last_yield = 0;
    // The page runs only while the game waits: only then can the tab have
    // hidden or a key have held the round.
    bool page_ran = false;
    // The last wait for a tone or a refresh, or change of the screen.
    GameTime busy_at = 0;
    FrameVersions busy_frame;
};

Pace pace;

EM_JS(double, page_clock_ms, (), { return performance.now(); });
EM_JS(int, page_hidden, (), { return document.hidden ? 1 : 0; });
// platform/web_wait.js
extern "C" void page_wait(double ms, int at_frame, int draw);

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

// Outside a round a hidden tab stops game time too (the browser saves its
// battery so): nothing moves while nobody can see it, and the game goes on
// by itself when it shows again.
double wait_while_hidden(double real) {
    if (!page_hidden()) return real;
    while (page_hidden()) real = web_yield(kPausedNapMs, false);
    anchor(real, machine.now);
    return real;
}

// The page has run: it may have been hidden or have lost the focus, or a key
// may have held the round. A held round keeps the game time it reached.
double after_page_ran(double real, GameTime target) {
    pace.page_ran = false;
    for (;;) {
        if (page_hidden()) hold_round();  // in a round only; elsewhere a hidden tab just stops time
        if (!game_time_held()) return wait_while_hidden(real);
        const GameTime reached = pace.anchored ? std::clamp(game_time_at(real), machine.now, target) : machine.now;
        web_hold_while_paused();
        real = pace.last_yield = page_clock_ms();
        anchor(real, reached);
    }
}

// Nothing is due but a key: no tone, pad, repeat, picture or test script,
// and the game has only polled a while with nothing changing.
bool may_rest(WaitKind kind) {
    return kind == WaitKind::Poll && machine.now - pace.busy_at >= kStillFor && !machine.input.in_round &&
           !game_time_held() &&
           machine.screen.mode == DisplayMode::Graphics320 && machine.tones.scheduled.empty() &&
           machine.keys.empty() && !web_present_pending() && !web_pads_connected() && !web_touch_repeating() &&
           !web_test_pending() && !web_skipping();
}

// Until the frame that shows the change, else until the refresh.
double yield_until_picture(GameTime target, double real) {
    const double boundary = real_time_of(refresh_boundary_after(target - 1)) - real;
    if (web_present_pending()) return web_yield(boundary + kFrameLateMs, true);
    return web_yield(boundary, false);
}

void target_reached(GameTime target) {
    machine.now = target;
    web_test_deliver_keys();
    retire_tones(machine.now);
    web_guide_update();
}

}  // namespace

double web_yield(double ms, bool at_frame) {
    web_guide_update();
    if (web_pads_connected()) ms = std::min(ms, kPadReadMs);
    page_wait(std::max(ms, 0.0), at_frame, web_present_pending());
    web_read_pads();
    pace.page_ran = true;
    pace.last_yield = page_clock_ms();
    return pace.last_yield;
}

void web_advance(GameTime target, WaitKind kind) {
    target = std::max(target, machine.now);
    if (kind != WaitKind::Poll || current_frame() != pace.busy_frame) {
        pace.busy_at = machine.now;
        pace.busy_frame = current_frame();
    }
    if (kind == WaitKind::Tone) web_latch_frame();
    web_test_stop_if_due(target);

    double real = page_clock_ms();
    if (real - pace.last_yield >= kLongestRunMs) real = web_yield(0, false);
    if (pace.page_ran || game_time_held()) real = after_page_ran(real, target);
    if (web_skipping()) {
        pace.anchored = false;
        target_reached(target);
        return;
    }
    if (!pace.anchored || real - real_time_of(machine.now) > kDroppedLagMs) anchor(real, machine.now);

    for (;;) {
        const double ahead = real_time_of(target) - real;
        if (ahead <= kAllowedLeadMs) break;
        if (may_rest(kind)) {
            real = after_page_ran(web_yield(kLongestRestMs, false), target);
            anchor(real, machine.now);
            continue;
        }
        real = after_page_ran(kind == WaitKind::Tone ? web_yield(ahead, false) : yield_until_picture(target, real),
                              target);
    }
    target_reached(target);
}

// Read by the page's tests and benchmarks.
extern "C" EMSCRIPTEN_KEEPALIVE double web_game_seconds() {
    return static_cast<double>(machine.now) / kUnitsPerSecond;
}
