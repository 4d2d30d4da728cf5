/*
 * Checks two rules that hold while a test round runs: a key's place yields the character a US
 * keyboard types there, and turn characters typed elsewhere are dropped. Each test starts a round,
 * walks its characters, then stops steering and walks characters again to see the rule lifted.
 */
#include <optional>

#include "input_fixture.h"

namespace {

using SteeringPlaces = PlatformTest;

TEST_F(SteeringPlaces, InARoundThePlacesOfHumanCyclesTypeAsOnAUsKeyboard) {
    struct Case {
        char place;
        bool shifted;
        std::optional<std::string> key;
    };
    const Case cases[] = {
        {'q', false, "q"},  {'q', true, "Q"},   {'w', false, "w"},  {'w', true, "W"},
        {'=', false, "="},  {'=', true, "+"},   {'\\', false, "\\"}, {'\\', true, "|"},
        // Cycle 2 is the computer's; P stands for cycle 4's Down arrow, not for a letter.
        {'b', false, {}},   {'n', false, {}},   {'p', false, {}},   {'m', false, {}},
        {'a', false, {}},   {'1', true, {}},
    };
    start_test_round();
    for (const Case& c : cases)
        EXPECT_EQ(steering_place_key(c.place, c.shifted), c.key) << c.place << (c.shifted ? " shifted" : "");
    stop_steering();
    for (const Case& c : cases) EXPECT_EQ(steering_place_key(c.place, c.shifted), std::nullopt) << c.place;
}

TEST_F(SteeringPlaces, TurnCharactersTypedElsewhereAreDroppedOnlyInARound) {
    const std::string dropped = "qQwW=\\", kept = "bBnN+|aApPmM ";
    start_test_round();
    for (char c : dropped) EXPECT_TRUE(drops_typed_in_round(c)) << c;
    for (char c : kept) EXPECT_FALSE(drops_typed_in_round(c)) << c;
    stop_steering();
    for (char c : dropped) EXPECT_FALSE(drops_typed_in_round(c)) << c;
}

}  // namespace
