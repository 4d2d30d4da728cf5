/*
 * Checks how translate_dom_key turns a browser's key event into the bytes the game reads and into
 * a use, which says whether the game, the browser or the fullscreen switch gets the key. The tests
 * build events through press and compare both parts of the DomKey where the bytes matter.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/web/dom/keys.h"

namespace {

DomKey press(std::string_view key, std::string_view code = "", bool alt = false, bool ctrl = false,
             bool meta = false, bool alt_graph = false) {
    // The braces fill the event by position, so the order of the arguments matters.
    return translate_dom_key({key, code, alt, ctrl, meta, alt_graph});
}

// The brace list keeps the leading zero byte; a string built from a plain literal would end at it.
std::string ext(int scan) { return std::string{'\0', static_cast<char>(scan)}; }

}  // namespace

TEST(DomKeys, BrowserKeysBecomeTheWindowsCodes) {
    struct Case { std::string_view key, code; std::string expected; };
    const Case cases[] = {
        {"q", "KeyQ", "q"}, {"Q", "KeyQ", "Q"}, {"=", "Equal", "="}, {"\\", "Backslash", "\\"},
        {" ", "Space", " "}, {"~", "Backquote", "~"},
        {"Enter", "Enter", "\r"}, {"Enter", "NumpadEnter", "\r"}, {"Escape", "Escape", "\x1b"},
        {"Backspace", "Backspace", "\b"}, {"Tab", "Tab", "\t"},
        {"ArrowUp", "ArrowUp", ext(72)}, {"ArrowDown", "ArrowDown", ext(80)},
        {"ArrowLeft", "ArrowLeft", ext(75)}, {"ArrowRight", "ArrowRight", ext(77)},
        // The keypad with Num Lock off is named as the cursor keys.
        {"ArrowUp", "Numpad8", ext(72)}, {"Home", "Numpad7", ext(71)}, {"Delete", "NumpadDecimal", ext(83)},
        {"8", "Numpad8", "8"},
        {"End", "End", ext(79)}, {"PageUp", "PageUp", ext(73)}, {"PageDown", "PageDown", ext(81)},
        {"Insert", "Insert", ext(82)},
    };
    for (const Case& c : cases) {
        // The bytes follow the key's name, not its place: Numpad8 gives the up arrow's code or
        // "8", depending on the name sent with it.
        const DomKey k = press(c.key, c.code);
        EXPECT_EQ(k.use, DomKeyUse::Key) << c.key;
        EXPECT_EQ(k.key, c.expected) << c.key;
    }
}

TEST(DomKeys, FunctionKeysTakeATypeAheadPlaceAndStayTheBrowsers) {
    struct Case { std::string_view key; int scan; };
    // F1 to F10 run on from 59, so F5 is 59 + 4 = 63, but F12 is 134 and breaks the run.
    for (const Case& c : {Case{"F1", 59}, Case{"F5", 63}, Case{"F10", 68}, Case{"F12", 134}}) {
        const DomKey k = press(c.key);
        EXPECT_EQ(k.use, DomKeyUse::KeyAndBrowser) << c.key;
        EXPECT_EQ(k.key, ext(c.scan)) << c.key;
    }
}

TEST(DomKeys, FullscreenChordsAndBrowserChords) {
    EXPECT_EQ(press("F11").use, DomKeyUse::Fullscreen);
    EXPECT_EQ(press("Enter", "Enter", /*alt=*/true).use, DomKeyUse::Fullscreen);
    EXPECT_EQ(press("r", "KeyR", false, /*ctrl=*/true).use, DomKeyUse::Ignored);
    EXPECT_EQ(press("w", "KeyW", false, false, /*meta=*/true).use, DomKeyUse::Ignored);
    EXPECT_EQ(press("d", "KeyD", /*alt=*/true).use, DomKeyUse::Ignored);
    // AltGr reports Ctrl and Alt on some systems; it is how "\" is typed there.
    const DomKey altgr = press("\\", "Minus", true, true, false, /*alt_graph=*/true);
    // Ctrl or Alt alone made the letters above Ignored; with alt_graph set as well, the character
    // counts.
    EXPECT_EQ(altgr.use, DomKeyUse::Key);
    EXPECT_EQ(altgr.key, "\\");
}

TEST(DomKeys, KeysTheGameCannotReadAreLeftAlone) {
    // F13, F0 and Fx begin like function keys but name none of F1 to F12.
    for (std::string_view key : {"Shift", "Control", "CapsLock", "Dead", "é", "Unidentified", "F13", "F0", "Fx", ""})
        EXPECT_EQ(press(key).use, DomKeyUse::Ignored) << key;
}
