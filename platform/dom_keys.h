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
