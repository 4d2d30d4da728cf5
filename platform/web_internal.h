// What the browser backend's files share. Nothing outside platform/web_*
// includes this; the page's side of each job is in platform/web_device.js.
#pragma once

#include "platform/backend.h"

// web_advance.cpp: the backend's advance
void web_advance(GameTime target, WaitKind kind);
// Gives the page the thread for up to `ms`: key events, pads, animation
// frames and audio run meanwhile. A key, the tab hiding or showing, or with
// `at_frame` the next animation frame end it sooner; a changed screen is
// drawn on the next frame. Returns the page's clock after, in ms.
double web_yield(double ms, bool at_frame);

// web_video.cpp
void web_mode_changed();
// Keeps the state the game holds across a tone wait from being skipped.
void web_latch_frame();
// The canvas does not show the screen as it is now.
bool web_present_pending();

// web_audio.cpp
void web_queue_tone(const Tone& tone);
void web_close_audio();
// Drops what is left to sound, fading out as a tone's end does.
void web_silence_audio();

// web_pads.cpp: has the page read the pads now.
void web_read_pads();
bool web_pads_connected();

// web_pause.cpp: the page while a round is held; returns when a press resumed it.
void web_hold_while_paused();

// web_guide.cpp: tells the page when the moment or its cycles changed.
void web_guide_update();

// web_touch.cpp: a touch direction is held and repeats.
bool web_touch_repeating();

// web_skip.cpp: the intro runs unpaced and silent until it hands over.
bool web_skipping();
void web_skip_mode_changed();

// web_settings.cpp: a report about the stored settings file, with the file's
// own bytes where the report escapes them.
std::string web_report_as_is(const std::string& report);

// web_test.cpp: the test hooks of the page (?test&clock=...&keys=...&stops=...)
// Holds the game at a scripted stop that the wait up to `target` passes,
// until the test driver lets it go on.
void web_test_stop_if_due(GameTime target);
// Hands scripted keys that are due to the type-ahead.
void web_test_deliver_keys();
// A script still has keys or stops to come.
bool web_test_pending();
