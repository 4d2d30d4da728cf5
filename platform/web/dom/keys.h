// platform/web/dom/: what a page hands in (its key events, its gamepad
// snapshots, its test query) read with no browser, so that tests run it
// natively; the browser backend above includes it.
//
// A browser key press as the game's keyboard reports it: the same codes as
// the window's (characters as typed, Enter 13, Esc 27, Backspace 8, extended
// keys as character 0 and the scan code). No browser here: the web backend
// hands in the event's fields, and tests run it natively.
#pragma once

#include <string>
#include <string_view>

struct DomKeyEvent {
    std::string_view key;    // KeyboardEvent.key: "a", "Enter", "ArrowUp", ...
    std::string_view code;   // KeyboardEvent.code: the key's place, "KeyA", ...
    bool alt = false, ctrl = false, meta = false;
    bool alt_graph = false;  // getModifierState("AltGraph")
    bool shift = false;
    bool repeat = false;     // the key's auto-repeat
};

enum class DomKeyUse {
    Ignored,     // the browser may do what it does with it
    Key,         // into the type-ahead; the browser must not act on it
    KeyAndBrowser,  // into the type-ahead, and the browser's own action stays (F5, F12)
    Fullscreen,  // F11 or Alt+Enter
};

struct DomKey {
    DomKeyUse use = DomKeyUse::Ignored;
    std::string key;         // for Key and KeyAndBrowser
};

DomKey translate_dom_key(const DomKeyEvent& event);

// ---- A press handed to the game (platform/web/dom/key_press.cpp) ---------------
enum class DomKeyAction {
    BrowserKeeps,  // the browser may do what it does with the key
    GameOnly,      // the browser must not act on it
    Fullscreen,    // the page is to toggle fullscreen
};
// What the window's keyboard would give the game for this press, pushed into
// the type-ahead: during a round the turn keys by their place, the Pause key,
// and a held round taking the press that resumes it.
DomKeyAction press_dom_key(const DomKeyEvent& event);
