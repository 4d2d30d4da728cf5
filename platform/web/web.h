// platform/web/, the browser backend: what its files share. Nothing outside
// platform/web/ includes this; the page's side of each job is in
// platform/web/device.js, and what the page hands in is read, with no
// browser, in platform/web/dom/.
#pragma once

#include "platform/machine/backend.h"
#include "platform/machine/game_time.h"
#include "platform/net/transport.h"
#include "platform/sound/tone_queue.h"

// advance.cpp: the backend's advance
void web_advance(GameTime target, WaitKind kind);
// The page's clock, which the pacer and the speaker go by, in ns.
std::int64_t web_clock_ns();
// Gives the page the thread for up to `ms`: key events, pads, animation
// frames and audio run meanwhile. A key, the tab hiding or showing, or with
// `at_frame` the next animation frame end it sooner; a changed screen is
// drawn on the next frame. Returns the page's clock after, in ms.
double web_yield(double ms, bool at_frame);

// link.cpp: a WebSocket to ws://HOST:PORT/PATH (or wss://) held by the page.
Link web_link_open(const std::string& url);

// room.cpp: the room for the page's room screen, as JSON.
namespace online { struct Peer; }
std::string web_room_json(const online::Peer& peer, LinkStatus status, const std::string& why);

// video.cpp
void web_mode_changed();
// Keeps the state the game holds across a tone wait from being skipped.
void web_latch_frame();
// The canvas does not show the screen as it is now.
bool web_present_pending();

// audio.cpp
void web_queue_tone(const Tone& tone);
void web_close_audio();
// Drops what is left to sound, fading out as a tone's end does.
void web_silence_audio();

// pads.cpp: has the page read the pads now.
void web_read_pads();
bool web_pads_connected();

// pause.cpp: the page while a round is held; returns when a press resumed it.
void web_hold_while_paused();

// guide.cpp: tells the page when the moment or its cycles changed.
void web_guide_update();

// touch.cpp: a touch direction is held and repeats.
bool web_touch_repeating();

// skip.cpp: the intro runs unpaced and silent until it hands over.
bool web_skipping();
void web_skip_mode_changed();
// From now on (in a session: at the tick of its SkipIntro).
void web_apply_skip_intro();

// online.cpp: the page in an online session.
bool web_in_session();
// The session's "Skip intro" goes to the room; false outside a session.
bool web_press_skip_intro();
// The program ends: the page's room screen says how the session ended.
void web_session_ending();

// settings.cpp: a report about the stored settings file, with the file's
// own bytes where the report escapes them.
std::string web_report_as_is(const std::string& report);

// test.cpp: the test hooks of the page (?test&clock=...&keys=...&stops=...)
// True while the game is held at a scripted stop that the wait up to
// `target` passes, until the test driver lets it go on.
bool web_test_holds(GameTime target);
// Hands scripted keys that are due to the type-ahead.
void web_test_deliver_keys();
// A script still has keys or stops to come.
bool web_test_pending();
// The test's own peer on the page's link, if one was asked for: hands it
// what came and sends what it has.
void web_test_pump_link();
