// The one sequence every keyboard's key presses go through, whatever the
// backend: a held round takes the press (a fresh one resumes it), the Pause
// key holds a round, during a round a turn key goes by its place, and the
// key the layout types goes into the type-ahead, unless it is a turn key's
// character typed at another place. A backend only translates its events
// into a KeyPress.
#pragma once

#include <string>

struct KeyPress {
    // What a US keyboard types unshifted at the key's place, 0 for a place
    // that types nothing.
    char place = 0;
    bool shift = false;
    bool chord = false;     // Ctrl, Alt, AltGr or the system key held: a place is no turn key then
    bool pause = false;     // the Pause key
    bool resumes = true;    // false for a modifier, a lock or an auto-repeat
    // The key the layout gives, as poll_key gives it: "" when it gives none,
    // or when it comes apart from the press (the window's text events).
    std::string typed;
};

enum class KeyTaken {
    Resumed,  // a held round took it, and resumed when the press was fresh
    Paused,   // the Pause key
    Steered,  // a turn key by its place
    Typed,    // the typed key went into the type-ahead
    Dropped,  // the typed key was a turn key's character from another place
    No,       // none of these: the backend deals with it
};

KeyTaken press_key(const KeyPress& press);

// The typed key of a press, for a keyboard that reports it apart: into the
// type-ahead, or false when it is dropped.
bool type_key(const std::string& typed);
