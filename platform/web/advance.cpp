// Game time held in step with the page's clock by the pacer of the core
// (platform/machine/pacer.h), as in the window. Every wait yields to the
// browser (ASYNCIFY unwinds the game's own loop and resumes it later), so
// key events, animation frames and audio run in between.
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
// Not in an online session: there the others wait for this page's ticks.
#include <emscripten.h>

#include <algorithm>
#include <cmath>

#include "platform/input/input.h"
#include "platform/machine/backend.h"
#include "platform/machine/game_time.h"
#include "platform/machine/pacer.h"
#include "platform/present/frame_latch.h"
#include "platform/replay/replay.h"
#include "platform/replay/viewer.h"
#include "platform/screen/screen.h"
#include "platform/sound/tone_queue.h"
#include "platform/web/web.h"

namespace {

// A test's stop holds the game, and the page looks this often whether it
// still does.
constexpr double kTestStopNapMs = 5;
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

struct Page {
    double last_yield = 0;  // ms of the page clock
    // The page runs only while the game waits: only then can the tab have
    // hidden or a key have held the round.
    bool page_ran = false;
    // The last wait for a tone or a refresh, or change of the screen.
    GameTime busy_at = 0;
    FrameVersions busy_frame;
};

Page page;

EM_JS(double, page_clock_ms, (), { return performance.now(); });
EM_JS(int, page_hidden, (), { return document.hidden ? 1 : 0; });
// platform/web/wait.js
extern "C" void page_wait(double ms, int at_frame, int draw);

std::int64_t ns_of(double ms) { return std::llround(ms * 1e6); }
double ms_of(std::int64_t ns) { return static_cast<double>(ns) / 1e6; }

// Outside a round a hidden tab stops game time too (the browser saves its
// battery so): nothing moves while nobody can see it, and the game goes on
// by itself when it shows again.
double wait_while_hidden(double real) {
    if (!page_hidden()) return real;
    while (page_hidden()) real = web_yield(kPausedNapMs, false);
    pace_resume(machine::pacer, ns_of(real), machine::clock.now);
    return real;
}

// The page has run: it may have been hidden or have lost the focus, or a key
// may have held the round. A held round keeps the game time it reached. In
// an online session neither a hidden tab nor a rest holds game time: the
// session does, tick by tick, and a hidden tab runs on as far as the browser
// lets it (the others see "waiting for NAME" when it falls behind).
double after_page_ran(double real, GameTime target) {
    Pacer& pace = machine::pacer;
    page.page_ran = false;
    const bool online = web_in_session();
    for (;;) {
        if (page_hidden() && !online) hold_round();  // in a round only; elsewhere a hidden tab just stops time
        if (!game_time_held()) return online ? real : wait_while_hidden(real);
        const GameTime reached =
            pace.anchored ? pace_reached(pace, ns_of(real), machine::clock.now, target) : machine::clock.now;
        web_hold_while_paused();
        real = page.last_yield = page_clock_ms();
        pace_resume(pace, ns_of(real), reached);
    }
}

// Nothing is due but a key: no tone, pad, repeat, picture or test script,
// and the game has only polled a while with nothing changing.
bool may_rest(WaitKind kind) {
    return kind == WaitKind::Poll && machine::clock.now - page.busy_at >= kStillFor && !machine::input.in_round &&
           !web_in_session() &&
           !game_time_held() &&
           machine::screen.mode == DisplayMode::Graphics320 && machine::tones.scheduled.empty() &&
           machine::keys.empty() && !web_present_pending() && !web_pads_connected() && !web_touch_repeating() &&
           !web_test_pending() && !web_skipping();
}

void target_reached(GameTime target) {
    machine::clock.now = target;
    web_test_deliver_keys();
    retire_tones(machine::clock.now);
    web_guide_update();
}

}  // namespace

std::int64_t web_clock_ns() { return ns_of(page_clock_ms()); }

double web_yield(double ms, bool at_frame) {
    web_guide_update();
    if (web_pads_connected()) ms = std::min(ms, kPadReadMs);
    page_wait(std::max(ms, 0.0), at_frame, web_present_pending());
    web_read_pads();
    web_test_pump_link();
    page.page_ran = true;
    page.last_yield = page_clock_ms();
    return page.last_yield;
}

void web_advance(GameTime target, WaitKind kind) {
    Pacer& pace = machine::pacer;
    target = std::max(target, machine::clock.now);
    if (kind != WaitKind::Poll || current_frame() != page.busy_frame) {
        page.busy_at = machine::clock.now;
        page.busy_frame = current_frame();
    }
    if (kind == WaitKind::Tone) web_latch_frame();
    while (web_test_holds(target)) web_yield(kTestStopNapMs, false);

    double real = page_clock_ms();
    if (real - page.last_yield >= kLongestRunMs) real = web_yield(0, false);
    if (page.page_ran || game_time_held()) real = after_page_ran(real, target);
    if (web_skipping()) {
        pace.anchored = false;
        target_reached(target);
        return;
    }
    pace_begin(pace, ns_of(real), machine::clock.now, machine::replay.fast ? 4 : 1);

    while (!pace_due(pace, ns_of(real), target)) {
        if (may_rest(kind)) {
            // Held as a paused round's time is: the game goes on from where it rested.
            real = after_page_ran(web_yield(kLongestRestMs, false), target);
            pace_resume(pace, ns_of(real), machine::clock.now);
            continue;
        }
        const std::int64_t wake = pace_real_time(pace, pace_wake(target, kind));
        // A change to show waits for the frame that draws it, a little past
        // its refresh at most; a tone wait ends on time.
        const bool frame = kind != WaitKind::Tone && web_present_pending();
        real = web_yield(ms_of(wake) - real + (frame ? kFrameLateMs : 0), frame);
        pace_woke(pace, wake, ns_of(real));
        real = after_page_ran(real, target);
    }
    target_reached(target);
}

// Read by the page's tests and benchmarks.
extern "C" EMSCRIPTEN_KEEPALIVE double web_game_seconds() {
    return static_cast<double>(machine::clock.now) / kUnitsPerSecond;
}
