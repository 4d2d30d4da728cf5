/*
 * Checks what one key press does to the game: each table row names a state of the round, a press,
 * the expected verdict of press_key, the keys left for the game and whether the round is held
 * afterwards. A press carries both a place on the keyboard and the text typed there, and in a
 * round these two can disagree. The last test covers text that arrives without a place, through
 * type_key.
 */
#include "input_fixture.h"
#include "platform/input/key_press.h"

namespace {

using KeyPressTest = PlatformTest;

enum class Before { Outside, InRound, Held };

// held_after defaults to false, so a row names it only where the round must still stand held.
struct Case {
    const char* what;
    Before before;
    KeyPress press;
    KeyTaken taken;
    std::string keys;  // what the game reads
    bool held_after = false;
};

KeyPress at(char place, std::string typed) {
    KeyPress p;
    p.place = place;
    p.typed = std::move(typed);
    return p;
}
// The comma sets the flag on the helper's own copy and then returns that copy, so these wrap round
// at() or pause_key() within a table row.
KeyPress shifted(KeyPress p) { return p.shift = true, p; }
KeyPress chord(KeyPress p) { return p.chord = true, p; }
KeyPress stale(KeyPress p) { return p.resumes = false, p; }
KeyPress pause_key() {
    KeyPress p;
    p.pause = true;
    return p;
}

// In a round the place decides: at('q', "a") steers and the game reads "q", while at('a', "q") is
// dropped, since its "q" would otherwise turn cycle 1.
const Case kCases[] = {
    {"a layout's key outside a round", Before::Outside, at('q', "a"), KeyTaken::Typed, "a"},
    {"a turn key's place in a round", Before::InRound, at('q', "a"), KeyTaken::Steered, "q"},
    {"with Shift as on a US keyboard", Before::InRound, shifted(at('=', "+")), KeyTaken::Steered, "+"},
    {"a turn key's character from another place", Before::InRound, at('a', "q"), KeyTaken::Dropped, ""},
    {"a place with a chord is no turn key", Before::InRound, chord(at('q', "")), KeyTaken::No, ""},
    {"AltGr typing a turn character", Before::InRound, chord(at('-', "\\")), KeyTaken::Dropped, ""},
    {"AltGr typing another character", Before::InRound, chord(at('q', "@")), KeyTaken::Typed, "@"},
    {"a named key in a round", Before::InRound, at(0, "\r"), KeyTaken::Typed, "\r"},
    {"the typed key comes apart", Before::Outside, at('q', ""), KeyTaken::No, ""},
    {"Pause holds a round", Before::InRound, pause_key(), KeyTaken::Paused, "", true},
    {"Pause outside a round", Before::Outside, pause_key(), KeyTaken::Paused, ""},
    {"a fresh press resumes", Before::Held, at('q', "a"), KeyTaken::Resumed, ""},
    {"a modifier or a repeat does not", Before::Held, stale(at('q', "a")), KeyTaken::Resumed, "", true},
    {"nor does Pause again", Before::Held, stale(pause_key()), KeyTaken::Resumed, "", true},
};

TEST_F(KeyPressTest, EveryPressGoesThroughOneSequence) {
    for (const Case& c : kCases) {
        headless::reset();
        // A held round has to be started first, so both Held and InRound pass through here.
        if (c.before != Before::Outside) start_test_round();
        if (c.before == Before::Held) hold_round();
        EXPECT_EQ(press_key(c.press), c.taken) << c.what;
        EXPECT_EQ(waiting_keys(), c.keys) << c.what;
        EXPECT_EQ(machine::input.held, c.held_after) << c.what;
    }
}

// The "q" typed before the round stays in the buffer when the round starts; only the second one is
// refused.
TEST_F(KeyPressTest, AKeyTypedApartIsDroppedOnlyWhereAPlaceWouldSteer) {
    EXPECT_TRUE(type_key("q"));
    start_test_round();
    EXPECT_FALSE(type_key("q"));
    EXPECT_TRUE(type_key("a"));
    EXPECT_TRUE(type_key(kDown)) << "extended keys are never a place's";
    EXPECT_EQ(waiting_keys(), "q|a|" + kDown);
}

}  // namespace
