#include "input_fixture.h"
#include "platform/input/input.h"
#include "platform/present/overlay.h"
#include "platform/web/dom/keys.h"

namespace {

using DomKeyPress = PlatformTest;

struct Press {
    std::string_view key, code;
    bool shift = false, alt_graph = false, ctrl = false;
};

DomKeyAction press(const Press& p, bool repeat = false) {
    DomKeyEvent event;
    event.key = p.key;
    event.code = p.code;
    event.shift = p.shift;
    event.alt_graph = p.alt_graph;
    event.ctrl = p.ctrl;
    event.repeat = repeat;
    return press_dom_key(event);
}

struct Case {
    Press press;
    std::string in_round, outside;  // what the game reads
};

// French and German keyboards: the key's character, its place on a US keyboard.
const Case kLayouts[] = {
    {{"a", "KeyQ"}, "q", "a"},                   // French A stands where Q is
    {{"A", "KeyQ", true}, "Q", "A"},
    {{"z", "KeyW"}, "w", "z"},
    {{"q", "KeyA"}, "", "q"},                    // French Q: not cycle 1's place
    {{"w", "KeyZ"}, "", "w"},
    {{"Dead", "Equal"}, "=", ""},                // German acute accent, a dead key
    {{"=", "Slash"}, "", "="},                   // French "=" on the US slash place
    {{"+", "Equal", true}, "+", "+"},            // as a US keyboard, Shift and "=" type "+"
    {{"#", "Backslash"}, "\\", "#"},             // the ISO key beside Enter
    {{"#", "IntlHash"}, "\\", "#"},
    {{"<", "IntlBackslash"}, "<", "<"},          // the ISO key beside left Shift types as the layout says
    {{"\\", "Minus", false, true}, "", "\\"},    // German AltGr+ß: a turn character, but not by place
    {{"b", "KeyB"}, "b", "b"},                   // cycle 2 is the computer's
    {{"ArrowDown", "ArrowDown"}, kDown, kDown},  // arrows are arrows everywhere
    {{"Enter", "Enter"}, "\r", "\r"},
    {{"Escape", "Escape"}, "\x1b", "\x1b"},
};

TEST_F(DomKeyPress, InARoundTurnKeysGoByPlaceElsewhereByCharacter) {
    for (const bool in_round : {true, false}) {
        if (in_round) {
            start_test_round();
        } else {
            stop_steering();
        }
        for (const Case& c : kLayouts) {
            const DomKeyAction action = press(c.press);
            const std::string& expected = in_round ? c.in_round : c.outside;
            EXPECT_EQ(waiting_keys(), expected) << c.press.key << " at " << c.press.code << (in_round ? " in a round" : "");
            // Whatever the game takes stays away from the browser: a dropped character too.
            const bool taken = in_round || !expected.empty();
            EXPECT_EQ(action, taken ? DomKeyAction::GameOnly : DomKeyAction::BrowserKeeps) << c.press.key;
        }
    }
}

TEST_F(DomKeyPress, BrowserChordsStayTheBrowsersInARound) {
    start_test_round();
    EXPECT_EQ(press({"q", "KeyQ", false, false, /*ctrl=*/true}), DomKeyAction::BrowserKeeps);
    EXPECT_EQ(press({"F5", "F5"}), DomKeyAction::BrowserKeeps);
    EXPECT_EQ(waiting_keys(), std::string("\0?", 2)) << "F5 takes its place in the type-ahead";
}

TEST_F(DomKeyPress, PauseHoldsARoundAndTheNextFreshKeyResumesUndelivered) {
    EXPECT_EQ(press({"Pause", "Pause"}), DomKeyAction::GameOnly);
    EXPECT_FALSE(machine::input.held) << "outside a round Pause does nothing";
    EXPECT_EQ(waiting_keys(), "");

    start_test_round();
    press({"Pause", "Pause"});
    ASSERT_TRUE(machine::input.held);
    EXPECT_TRUE(machine::overlay.shown);
    for (std::string_view modifier : {"Shift", "Control", "Alt", "AltGraph", "Meta", "CapsLock"})
        press({modifier, "ShiftLeft"});
    press({"a", "KeyQ"}, /*repeat=*/true);
    EXPECT_EQ(press({"F11", "F11"}), DomKeyAction::Fullscreen);
    EXPECT_TRUE(machine::input.held) << "modifiers, a key's repeat and going fullscreen leave it held";
    EXPECT_EQ(press({"a", "KeyQ"}), DomKeyAction::GameOnly);
    EXPECT_FALSE(machine::input.held);
    EXPECT_FALSE(machine::overlay.shown);
    EXPECT_EQ(waiting_keys(), "") << "the press that resumes is not delivered";

    press({"Pause", "Pause"});
    EXPECT_EQ(press({"F5", "F5"}), DomKeyAction::BrowserKeeps) << "a browser key resumes and stays the browser's";
    EXPECT_FALSE(machine::input.held);
    EXPECT_EQ(waiting_keys(), "");
    press({"a", "KeyQ"});
    EXPECT_EQ(waiting_keys(), "q");
}

}  // namespace

#include "platform/web/dom/play_guide.h"

namespace {

// A touch zone presses the place that gives its cycle's turn key in a round.
TEST_F(DomKeyPress, ThePressForEachTurnKeyGivesThatKeyInARound) {
    start_test_round();
    for (const std::string& key : {std::string("Q"), std::string("W"), std::string("="), std::string("\\"), kDown, kRight}) {
        const DomPress p = dom_press_for(key);
        DomKeyEvent event;
        event.key = p.key;
        event.code = p.code;
        EXPECT_EQ(press_dom_key(event), DomKeyAction::GameOnly) << p.code;
        std::string got = waiting_keys();
        for (char& c : got) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_EQ(got, key) << p.code;
    }
}

}  // namespace
