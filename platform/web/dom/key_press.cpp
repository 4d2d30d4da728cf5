// A browser key press given to the game as the window gives it: the event's
// code names the key's place as a US keyboard has it, whatever the layout,
// so during a round the turn keys go by place there too.
#include <array>
#include <utility>

#include "platform/input/key_press.h"
#include "platform/web/dom/keys.h"

namespace {

constexpr std::array<std::pair<std::string_view, char>, 12> kPunctuationPlaces = {{
    {"Minus", '-'}, {"Equal", '='}, {"BracketLeft", '['}, {"BracketRight", ']'},
    // The ISO key beside Enter stands where the US keyboard has its backslash;
    // most systems report it as Backslash already.
    {"Backslash", '\\'}, {"IntlHash", '\\'},
    {"Semicolon", ';'}, {"Quote", '\''}, {"Backquote", '`'},
    {"Comma", ','}, {"Period", '.'}, {"Slash", '/'},
}};

// What a US keyboard types unshifted at the place, 0 for places that type nothing.
char us_place(std::string_view code) {
    if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z')
        return static_cast<char>(code[3] - 'A' + 'a');
    if (code.size() == 6 && code.substr(0, 5) == "Digit" && code[5] >= '0' && code[5] <= '9') return code[5];
    for (const auto& [name, c] : kPunctuationPlaces)
        if (code == name) return c;
    return 0;
}

// Modifiers and locks never resume a held round: the page that gets the
// focus back by Alt+Tab sees Alt go down.
bool is_modifier(std::string_view key) {
    for (std::string_view name : {"Shift", "Control", "Alt", "AltGraph", "Meta", "OS", "Super", "Hyper", "Fn",
                                  "FnLock", "CapsLock", "NumLock", "ScrollLock", "Symbol", "SymbolLock"})
        if (key == name) return true;
    return false;
}

}  // namespace

DomKeyAction press_dom_key(const DomKeyEvent& event) {
    DomKey typed = translate_dom_key(event);
    // As Alt+Enter in the window: going fullscreen leaves a held round held.
    if (typed.use == DomKeyUse::Fullscreen) return DomKeyAction::Fullscreen;
    const DomKeyAction browser = typed.use == DomKeyUse::Key ? DomKeyAction::GameOnly : DomKeyAction::BrowserKeeps;
    KeyPress press;
    press.place = us_place(event.code);
    press.shift = event.shift;
    press.chord = event.ctrl || event.alt || event.meta || event.alt_graph;
    press.pause = event.key == "Pause";
    press.resumes = !event.repeat && !is_modifier(event.key);
    if (typed.use == DomKeyUse::Key || typed.use == DomKeyUse::KeyAndBrowser) press.typed = std::move(typed.key);
    switch (press_key(press)) {
    case KeyTaken::Paused:
    case KeyTaken::Steered:
    case KeyTaken::Dropped:
        return DomKeyAction::GameOnly;
    case KeyTaken::Resumed:
    case KeyTaken::Typed:
    case KeyTaken::No:
        break;
    }
    return browser;
}
