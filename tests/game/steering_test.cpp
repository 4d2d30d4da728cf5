/*
 * Checks turning and stepping on two levels: turn_left and turn_right on a bare direction, and
 * handle_play_key, play_pass and play_loop on whole cycles placed in the game state. A key goes
 * into game.play_key with its second character in game.play_key_code before handle_play_key is
 * called by hand, while play_pass takes keys from the headless keyboard. Results are read from the
 * cycles' directions and positions, the tone log and the key names that play publishes in
 * machine::input.
 */
#include <string>

#include "match_fixture.h"
#include "platform/input/input.h"
#include "platform/machine/game_time.h"

namespace {

// One step in screen pixels, y growing downwards, so (0, -1) is up and a left turn from (+1, 0)
// leads there.
struct Dir {
    i16 dx, dy;
};

TEST(TurnTable, QuarterTurnsAsSeenByTheRider) {
    struct Row {
        Dir before, left, right;
    };
    const Row rows[] = {
        {{+1, 0}, {0, -1}, {0, +1}},
        {{-1, 0}, {0, +1}, {0, -1}},
        {{0, +1}, {+1, 0}, {-1, 0}},
        {{0, -1}, {-1, 0}, {+1, 0}},
        {{0, 0}, {0, 0}, {0, 0}},
    };
    reset_game_state();  // sound off: no platform needed
    for (const Row& r : rows) {
        Dir d = r.before;
        turn_left(d.dx, d.dy);
        EXPECT_EQ(d.dx, r.left.dx) << "left of " << r.before.dx << "," << r.before.dy;
        EXPECT_EQ(d.dy, r.left.dy) << "left of " << r.before.dx << "," << r.before.dy;
        d = r.before;
        turn_right(d.dx, d.dy);
        EXPECT_EQ(d.dx, r.right.dx) << "right of " << r.before.dx << "," << r.before.dy;
        EXPECT_EQ(d.dy, r.right.dy) << "right of " << r.before.dx << "," << r.before.dy;
    }
}

using Steering = MatchTest;

TEST_F(Steering, TurnSoundIsTenFallingTonesOnlyWithSoundOn) {
    i16 dx = 1, dy = 0;
    turn_left(dx, dy);
    EXPECT_TRUE(headless::tone_log().empty());

    game.settings.sound_on = 1;
    // MB puts music in the background; the unchanged clock at the end relies on it.
    play_music("MB");
    const GameTime before = headless::now();
    turn_right(dx, dy);
    const auto& log = headless::tone_log();
    ASSERT_EQ(log.size(), 10u);
    for (int i = 0; i < 10; ++i) {
        // From 1000 down to 100 in steps of 100; ten tones of 2000 units add up to 20000 units, or
        // 0.4 ticks.
        EXPECT_EQ(log[i].frequency, 1000 - 100 * i);
        EXPECT_EQ(log[i].end - log[i].start, 2000) << "0.04 ticks";
    }
    EXPECT_EQ(headless::now(), before) << "queued in background, play goes on";
}

// Which cycle a key turns, and which way; 0 for no cycle.
struct KeyCase {
    std::string key;
    int cycle;
    // Not read when cycle is 0, since no cycle from 1 to 4 matches it.
    bool left;
};

TEST_F(Steering, KeysTurnOnlyTheirOwnHumanCycle) {
    // Letters work in both cases, but "=" and "\" have no shifted twin, so "+" and "|" turn
    // nobody. Arrow keys are two characters starting with a NUL, which is why plain "P" and "M"
    // must do nothing.
    const KeyCase cases[] = {
        {"q", 1, true},       {"Q", 1, true},        {"w", 1, false},      {"W", 1, false},
        {"b", 2, true},       {"B", 2, true},        {"n", 2, false},      {"N", 2, false},
        {"=", 3, true},       {"\\", 3, false},      {std::string("\0P", 2), 4, true},
        {std::string("\0M", 2), 4, false},            {"+", 0, false},      {"|", 0, false},
        {"P", 0, false},      {"M", 0, false},       {std::string("\0H", 2), 0, false},
        {std::string("\0K", 2), 0, false},            {"e", 0, false},      {"\r", 0, false},
    };
    for (const KeyCase& kc : cases) {
        // Placing all four again undoes the turn of the previous key.
        for (int c = 1; c <= 4; ++c) place(c, 50 + 20 * c, 30, +1, 0);
        game.play_key = kc.key;
        game.play_key_code = second_character(kc.key);
        handle_play_key();
        for (int c = 1; c <= 4; ++c) {
            const int want_dx = c == kc.cycle ? 0 : 1;
            // Everyone heads right, so the named cycle ends with (0, -1) after a left turn or (0,
            // +1) after a right one, and the others keep (1, 0).
            const int want_dy = c != kc.cycle ? 0 : kc.left ? -1 : +1;
            EXPECT_EQ(game.cycle_dx[c], want_dx) << "key " << kc.key << " cycle " << c;
            EXPECT_EQ(game.cycle_dy[c], want_dy) << "key " << kc.key << " cycle " << c;
        }
    }
}

TEST_F(Steering, ComputerAndExplodedCyclesIgnoreTheirKeys) {
    for (i16 state : {i16{Cpu}, i16{Off}}) {
        for (int c = 1; c <= 4; ++c) place(c, 50 + 20 * c, 30, +1, 0, state);
        for (const char* key : {"q", "w", "b", "n", "=", "\\"}) {
            game.play_key = key;
            game.play_key_code.clear();
            handle_play_key();
        }
        for (const char* key : {"\0P", "\0M"}) {
            // The length is given because the literal starts with a NUL and would otherwise give
            // an empty string.
            game.play_key = std::string(key, 2);
            game.play_key_code = second_character(game.play_key);
            handle_play_key();
        }
        for (int c = 1; c <= 4; ++c) {
            EXPECT_EQ(game.cycle_dx[c], 1) << "state " << state << " cycle " << c;
            EXPECT_EQ(game.cycle_dy[c], 0) << "state " << state << " cycle " << c;
        }
    }
}

TEST_F(Steering, KeysBetweenStepsAllActInOrderAndTheStepComesOnTheLastPass) {
    for (i16 self_hit : {i16{1}, i16{0}}) {
        SCOPED_TRACE(self_hit);
        game.settings.self_hit_on = self_hit;
        game.settings.speed_delay = 3;
        game.alive_count = 0;
        clear_screen();
        place(1, 100, 50, +1, 0);
        place(2, 200, 120, 0, +1);
        set_pixel(99, 50, 1);  // the trail it came along
        game.step_countdown = 3;
        // Two left turns take (1, 0) over (0, -1) to (-1, 0). The first two passes count 3 down to
        // 1, and the third steps from x 100 to 99, onto the trail pixel, which crashes the cycle
        // just when self_hit_on is 1.
        headless::push_text("qq");

        play_pass();
        play_pass();
        EXPECT_EQ(game.cycle_x[1], 100) << "no step before the countdown reaches 0";
        EXPECT_EQ(game.cycle_dx[1], -1) << "two left turns reverse it";
        play_pass();
        EXPECT_EQ(game.cycle_x[1], 99);
        EXPECT_EQ(game.cycle_crashed[1], self_hit);
        EXPECT_EQ(game.step_countdown, 3);
    }
}

TEST_F(Steering, SpeedDelayBelowOnePlaysAsOne) {
    for (i16 delay : {i16{0}, i16{-7}}) {
        game.settings.speed_delay = delay;
        game.rounds_left = 1;
        headless::script_random(round_start_draws(0.0));  // cycle 1 starts at 161 heading right
        ASSERT_TRUE(start_round());
        EXPECT_EQ(game.step_countdown, 1) << "delay " << delay;
        for (int pass = 0; pass < 3; ++pass) play_pass();
        EXPECT_EQ(game.cycle_x[1], 164) << "delay " << delay << ": a step every pass";
        EXPECT_EQ(game.step_countdown, 1);
        // The next delay starts from the same place, so the trail has to go first.
        clear_screen();
    }
}

// The platform steers by key place and pad only with the keys the game
// names, so they must be the ones handle_play_key tests, for human cycles
// alone, from the start of play until the round is over.
TEST_F(Steering, PlayNamesTheTurnKeysOfItsHumanCyclesUntilTheRoundIsOver) {
    game.settings.cycle_mode[2] = Cpu;
    game.settings.cycle_mode[4] = Human;
    game.rounds_left = 1;
    headless::script_random(round_start_draws(0.0));
    ASSERT_TRUE(start_round());
    headless::set_time_limit(headless::now() + 100 * kPassCost);
    EXPECT_THROW(play_loop(), headless::TimeLimitReached);
    // A reference, so the checks after the second play_loop see the state of that moment.
    const Input& in = machine::input;
    ASSERT_TRUE(in.in_round);
    EXPECT_EQ(in.turn_left[2], "");
    EXPECT_EQ(in.turn_right[2], "");
    EXPECT_EQ(in.turn_left[3], "") << "cycle 3 is off";
    for (int c : {1, 4}) {
        for (const bool left : {true, false}) {
            // The heading is read again for each key, as the right turn starts where the left turn
            // ended. The expected result comes from calling the turn function directly on it.
            const i16 dx = game.cycle_dx[c], dy = game.cycle_dy[c];
            game.play_key = left ? in.turn_left[c] : in.turn_right[c];
            game.play_key_code = second_character(game.play_key);
            handle_play_key();
            i16 want_dx = dx, want_dy = dy;
            (left ? turn_left : turn_right)(want_dx, want_dy);
            EXPECT_EQ(game.cycle_dx[c], want_dx) << "cycle " << c << (left ? " left" : " right");
            EXPECT_EQ(game.cycle_dy[c], want_dy) << "cycle " << c << (left ? " left" : " right");
        }
    }

    // Esc (or a crash) ends the round; the wait for a key after it is no longer play.
    headless::set_time_limit(headless::now() + 30 * kUnitsPerSecond);
    headless::schedule_key(headless::now() + 40 * kPassCost, "\x1b");  // after the flush
    // No key follows Esc, so the wait after the round runs into the limit.
    EXPECT_THROW(play_loop(), headless::TimeLimitReached);
    EXPECT_LT(game.alive_count, 2) << "the round is over";
    EXPECT_FALSE(in.in_round);
    EXPECT_EQ(in.turn_left[1], "");
}

}  // namespace
