// What the SDL-free core asks of a backend: the window (platform/sdl/), the
// browser (platform/web/) or the headless twin (platform/headless/). Each
// fills in one table of seven hooks, and every program chooses one with
// use_backend before anything else; until then each hook stops the program
// with a message saying so. Any file of platform/ may include this.
#pragma once

#include <string>

#include "platform/machine/game_time.h"

struct Rgb6;  // platform/screen/screen.h
struct Tone;  // platform/sound/tone_queue.h

enum class WaitKind {
    Poll,     // one keyboard poll: the fixed pass cost
    Tone,     // the program is held by the tone queue (foreground, or 38 waiting)
    Refresh,  // wait_for_refresh: to the next refresh boundary
};

struct Backend {
    // Move game time forward to `target` (never backwards). The window
    // backend keeps real time in step (sleeping, pumping events, presenting
    // when a refresh is due; a state held across a Tone wait is never
    // skipped); the headless backend just sets the time and delivers scripted
    // keys. Either may push keys with push_key.
    void (*advance)(GameTime target, WaitKind kind);
    // The screen changed mode (size, cell height): resize what shows it.
    void (*display_mode_changed)();
    // A palette entry was written (the headless twin logs it).
    void (*palette_written)(int index, const Rgb6& color);
    // A tone was just scheduled: the audio side may start rendering it.
    void (*tone_scheduled)(const Tone& tone);
    // True once there is a window (or, headless, a display mode) on which the
    // fatal report can be shown and a key pressed.
    bool (*has_screen)();
    // The fatal report `text` has gone to standard error. The backend may now
    // open a screen for it (the window does when no terminal shows standard
    // error); the core then shows it there. Returns whether the report should
    // wait for a key (on the screen, or on a terminal).
    bool (*fatal_report)(const std::string& text);
    // Ends the process (headless: throws headless::ProgramEnd). Never returns.
    void (*exit)(int status);
};

// What a program starts with: each hook says that no backend was chosen, and
// stops the program.
extern const Backend no_backend;

namespace machine {
extern const Backend* backend;
}

void use_backend(const Backend& backend);

inline void backend_display_mode_changed() { machine::backend->display_mode_changed(); }
inline bool backend_has_screen() { return machine::backend->has_screen(); }
inline bool backend_fatal_report(const std::string& text) { return machine::backend->fatal_report(text); }
