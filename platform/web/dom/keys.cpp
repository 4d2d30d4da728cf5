#include "platform/web/dom/keys.h"

#include <array>
#include <utility>

namespace {

std::string extended(int scan_code) { return std::string{'\0', static_cast<char>(scan_code)}; }

// With Num Lock off the browser already names keypad keys as the cursor keys
// they stand for, so the names alone cover both.
constexpr std::array<std::pair<std::string_view, int>, 10> kExtended = {{
    {"ArrowUp", 72}, {"ArrowDown", 80}, {"ArrowLeft", 75}, {"ArrowRight", 77},
    {"Home", 71}, {"End", 79}, {"PageUp", 73}, {"PageDown", 81},
    {"Insert", 82}, {"Delete", 83},
}};

// Function keys the game never reads still take a place in the type-ahead,
// as in the window; the browser keeps its own use of them.
int function_key_code(std::string_view key) {
    if (key.size() < 2 || key.size() > 3 || key[0] != 'F') return 0;
    int n = 0;
    for (char c : key.substr(1)) {
        if (c < '0' || c > '9') return 0;
        n = n * 10 + (c - '0');
    }
    if (n >= 1 && n <= 10) return 59 + n - 1;
    if (n == 12) return 134;
    return 0;
}

}  // namespace

DomKey translate_dom_key(const DomKeyEvent& event) {
    const std::string_view key = event.key;
    if (key == "F11" || (key == "Enter" && event.alt)) return {DomKeyUse::Fullscreen, {}};
    // Chords with Ctrl, Alt or the system key belong to the browser and the
    // desktop; AltGr is how some layouts type "\" and "=".
    if ((event.ctrl || event.alt || event.meta) && !event.alt_graph) return {};
    if (key == "Enter") return {DomKeyUse::Key, "\r"};
    if (key == "Escape") return {DomKeyUse::Key, "\x1b"};
    if (key == "Backspace") return {DomKeyUse::Key, "\b"};
    if (key == "Tab") return {DomKeyUse::Key, "\t"};
    for (const auto& [name, code] : kExtended)
        if (key == name) return {DomKeyUse::Key, extended(code)};
    if (const int code = function_key_code(key)) return {DomKeyUse::KeyAndBrowser, extended(code)};
    if (key.size() == 1 && key[0] >= 32 && key[0] <= 126) return {DomKeyUse::Key, std::string(key)};
    return {};
}
