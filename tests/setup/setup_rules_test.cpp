// The wrap and flip rules of the setup values, called directly.
#include "menu_test.h"
#include "setup/setup.h"

namespace {

// One call of an adjust function: the value before it, the signed step and the value it must
// leave.
struct StepCase {
    int start, step, expected;
};

class SetupRulesTest : public MenuTest {};

TEST_F(SetupRulesTest, RoundsWrapToTheStep) {
    // A sum above 50 becomes the step and one below 1 becomes 50: 45 + 10 = 55 gives 10, and -5 +
    // 1 = -4 gives 50. The cases at the ends of i16 need a wider sum, since 32767 + 10 wrapped to
    // 16 bits would be negative and give 50 instead of 10.
    const StepCase cases[] = {
        {50, 1, 1}, {1, -1, 50}, {45, 10, 10}, {40, 10, 50}, {49, 1, 50}, {20, -1, 19},
        // Hand-edited values outside 1..50 follow the same rule.
        {0, 1, 1}, {-5, 1, 50}, {32767, 10, 10}, {-32768, -1, 50},
    };
    for (const StepCase& c : cases) {
        game.settings.round_count = static_cast<i16>(c.start);
        adjust_rounds(c.step);
        EXPECT_EQ(game.settings.round_count, c.expected) << c.start << " by " << c.step;
        EXPECT_EQ(headless::screen_text(10, 15, 4),
                  std::string(" ").append(std::to_string(c.expected)).append(c.expected < 10 ? "  " : " "))
            << c.start << " by " << c.step;
        EXPECT_EQ(headless::text_color_at(10, 16), 18);
    }
}

TEST_F(SetupRulesTest, SpeedDelayWrapsToTheStep) {
    // The same rule with the limits 1 and 32000: 31995 + 10 = 32005 gives 10, 10 - 10 = 0 gives
    // 32000, and 11 - 10 = 1 is just allowed.
    const StepCase cases[] = {
        {32000, 1, 1}, {31995, 10, 10}, {5, -10, 32000}, {10, -10, 32000}, {11, -10, 1},
        {100, 10, 110}, {31999, 1, 32000},
        {0, 1, 1}, {32767, 10, 10}, {32767, 1, 1}, {-32768, -10, 32000},
    };
    for (const StepCase& c : cases) {
        game.settings.speed_delay = static_cast<i16>(c.start);
        adjust_speed_delay(c.step);
        EXPECT_EQ(game.settings.speed_delay, c.expected) << c.start << " by " << c.step;
    }
}

TEST_F(SetupRulesTest, ShorterSpeedDelayErasesTheLongerOne) {
    game.settings.speed_delay = 32000;
    adjust_speed_delay(-10);
    EXPECT_EQ(headless::screen_text(9, 20, 10), " 31990    ");
    // 31990 + 10 is 32000, still in range, and one more wraps to 1. That single digit must wipe
    // out all five digits before it.
    adjust_speed_delay(10);
    adjust_speed_delay(1);
    EXPECT_EQ(headless::screen_text(9, 20, 10), " 1        ");
    EXPECT_EQ(headless::text_color_at(9, 21), 18);
}

TEST_F(SetupRulesTest, FlipCycleModeKeepsTwoCyclesOn) {
    struct Case {
        i16 modes[5];
        int k;
        i16 expected;
        const char* text;
    };
    // A flip adds one to the mode. When that gives 0 or goes past Cpu, the cycle goes Off if at
    // least two others are on, otherwise to Human. So -1 becomes Off beside two running cycles but
    // Human beside one, while -5 just moves to -4 and shows blanks. A cycle counts as on when its
    // mode is above 0.
    const Case cases[] = {
        {{0, 1, 2, 0, 0}, 2, Human, "HUMAN"},  // two on: the Cpu cannot go off
        {{0, 1, 1, 0, 0}, 2, Cpu, "CPU  "},
        {{0, 1, 2, 2, 0}, 2, Off, "OFF  "},    // three on: it can
        {{0, 0, 0, 0, 0}, 1, Human, "HUMAN"},  // Off always becomes Human
        {{0, 0, 1, 2, 2}, 1, Human, "HUMAN"},
        {{0, 1, 2, 2, 2}, 4, Off, "OFF  "},
        // Modes from a hand-edited file.
        {{0, 5, 1, 1, 0}, 1, Off, "OFF  "},
        {{0, 5, 1, 0, 0}, 1, Human, "HUMAN"},
        {{0, -1, 1, 1, 0}, 1, Off, "OFF  "},
        {{0, -1, 1, 0, 0}, 1, Human, "HUMAN"},
        {{0, -5, 1, 0, 0}, 1, -4, "     "},
        {{0, 2, 5, 0, 0}, 1, Human, "HUMAN"},  // 5 counts as on
        {{0, 2, 5, 1, 0}, 1, Off, "OFF  "},
        {{0, 2, 1, -1, 0}, 1, Human, "HUMAN"}, // -1 does not
    };
    for (const Case& c : cases) {
        // Without a blank screen, text from the case before could pass for this one's.
        clear_screen();
        for (int i = 1; i <= 4; ++i) game.settings.cycle_mode[i] = c.modes[i];
        flip_cycle_mode(c.k);
        SCOPED_TRACE(testing::Message() << "case with cycle " << c.k << " from " << c.modes[c.k]);
        EXPECT_EQ(game.settings.cycle_mode[c.k], c.expected);
        for (int i = 1; i <= 4; ++i) {
            if (i != c.k) {
                EXPECT_EQ(game.settings.cycle_mode[i], c.modes[i]);
            }
        }
        EXPECT_EQ(headless::screen_text(4 + c.k, 20, 5), c.text);
        // A mode outside 0 to 2 prints only blanks, which leave no glyph to check for colour.
        if (c.expected >= 0 && c.expected <= 2) {
            EXPECT_EQ(headless::text_color_at(4 + c.k, 20), 17);
        }
    }
}

TEST_F(SetupRulesTest, ToggleSwitchFromZeroOneAndTwo) {
    struct Row {
        int row, column;
        i16 GameSettings::*field;
    };
    const Row rows[] = {
        {11, 18, &GameSettings::sound_on}, {12, 19, &GameSettings::walls_on},
        {13, 20, &GameSettings::self_hit_on}, {14, 27, &GameSettings::marker_on},
        {15, 17, &GameSettings::grid_on},
    };
    const struct {
        // Only 0 turns into 1. Any other value tried goes to 0, so 2 does not step down to 1 and
        // -1 does not step up to it by way of 0.
        i16 before, after;
        const char* text;
    } steps[] = {{0, 1, "On "}, {1, 0, "Off"}, {2, 0, "Off"}, {-1, 0, "Off"}};
    for (const Row& r : rows) {
        for (const auto& s : steps) {
            // With all five switches back at 0, the sum checked below equals the row's own new
            // value unless another switch moved.
            game.settings = GameSettings{};
            game.settings.*r.field = s.before;
            toggle_switch(r.row);
            SCOPED_TRACE(testing::Message() << "row " << r.row << " from " << s.before);
            EXPECT_EQ(game.settings.*r.field, s.after);
            // Only its own switch moves.
            EXPECT_EQ(game.settings.sound_on + game.settings.walls_on + game.settings.self_hit_on +
                          game.settings.marker_on + game.settings.grid_on,
                      s.after);
            EXPECT_EQ(headless::screen_text(r.row, r.column, 3), s.text);
            EXPECT_EQ(headless::text_color_at(r.row, r.column), 18);
        }
    }
}

}  // namespace
