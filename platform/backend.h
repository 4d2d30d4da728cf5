// What the SDL-free core asks of a backend. The SDL window and the headless
// twin each define all of these.
#pragma once

#include "platform/machine.h"

enum class WaitKind {
    Poll,     // one keyboard poll: the fixed pass cost
    Tone,     // the program is held by the tone queue (foreground, or 38 waiting)
    Refresh,  // wait_for_refresh: to the next refresh boundary
};

// Move game time forward to `target` (never backwards). The window backend
// keeps real time in step (sleeping, pumping events, presenting when a
// refresh is due; a state held across a Tone wait is never skipped); the
// headless backend just sets the time and delivers scripted keys. Either may
// push keys with push_key.
void backend_advance(GameTime target, WaitKind kind);

// The screen changed mode (size, cell height): resize what shows it.
void backend_display_mode_changed();

// A palette entry was written (the headless twin logs it).
void backend_palette_written(int index, Rgb6 color);

// A tone was just scheduled: the audio side may start rendering it.
void backend_tone_scheduled(const Tone& tone);

// True once there is a window (or, headless, a display mode) on which the
// fatal report can be shown and a key pressed.
bool backend_has_screen();

// The fatal report `text` has gone to standard error and, when there is a
// screen, onto it. Returns whether the report should wait for a key (on the
// screen, or on a terminal). The core's default says yes; the headless twin
// records the text, takes a key only if one already waits, and says no.
bool backend_fatal_report(const std::string& text);

// Ends the process (headless: throws headless::ProgramEnd).
[[noreturn]] void backend_exit(int status);
