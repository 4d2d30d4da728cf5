/*
 * Runs show_standings on the headless screen for four cycles with fixed names and scores, then
 * reads back text, colours, pixels and palette writes. game.rounds_left, set before the call,
 * decides between the standings after a round (3 left) and the final ones (0 left). Because the
 * screen waits for a key, a test either lets a time limit cut the wait short, which leaves the
 * picture up, or supplies a key and looks at what the return left behind.
 */
#include "match_fixture.h"

namespace {

class Standings : public MatchTest {
protected:
    void SetUp() override {
        MatchTest::SetUp();
        GameSettings& s = game.settings;
        // Cycle 2 is Off yet still gets a name and the score 9 below, so a list that forgot to
        // check the mode would show it. Cycle 1 keeps the mode it has after MatchTest::SetUp.
        s.cycle_mode[2] = Off;
        s.cycle_mode[3] = Cpu;
        s.cycle_mode[4] = Human;
        s.round_count = 5;
        const char* names[5] = {"", "Ann", "JohnDoe", "Toaster", "Zed"};
        const i16 scores[5] = {0, 3, 9, 0, 12};
        for (int c = 1; c <= 4; ++c) {
            game.cycle_name[c] = names[c];
            game.cycle_score[c] = scores[c];
        }
    }

    // Shows the standings and stops while they wait for a key, so the
    // screen can be read as the players see it.
    static void show_until_waiting() {
        // The limit counts from the current time, and the throw is expected: a plain return would
        // mean the screen did not wait.
        headless::set_time_limit(headless::now() + kUnitsPerSecond);
        EXPECT_THROW(show_standings(), headless::TimeLimitReached);
    }

    // Cycles in order 1 to 4 at their fixed rows; the Off cycle 2 is missing.
    static void expect_player_list() {
        const struct {
            int c, row;
            const char* name;
            const char* points;
        } rows[] = {{1, 8, "Ann", "(Cycle 1) = 3"}, {3, 14, "Toaster", "(Cycle 3) = 0"},
                    {4, 17, "Zed", "(Cycle 4) = 12"}};
        for (const auto& r : rows) {
            // Padding to 7 columns also catches leftovers after a short name: "Ann" is compared
            // with four spaces behind it. A name here may have at most 7 characters, as the
            // unsigned subtraction would wrap.
            EXPECT_EQ(headless::screen_text(r.row, 14, 7), std::string(r.name).append(7 - std::string(r.name).size(), ' '));
            EXPECT_EQ(headless::text_color_at(r.row, 14), r.c);
            const std::string points = r.points;
            EXPECT_EQ(headless::screen_text(r.row + 1, 14, static_cast<int>(points.size())), points);
            EXPECT_EQ(headless::text_color_at(r.row + 1, 14), 20);
            // The score has another colour than the label: for "(Cycle 1) = 3", 13 characters, the
            // last one is at column 14 + 13 - 1 = 26.
            EXPECT_EQ(headless::text_color_at(r.row + 1, 14 + static_cast<int>(points.size()) - 1), 15);
        }
        // The rows follow 5 + 3 * cycle, so cycle 2 would be at 11 and 12.
        EXPECT_EQ(headless::text_color_at(11, 14), 0) << "an Off cycle is not listed";
        EXPECT_EQ(headless::text_color_at(12, 14), 0);
    }
};

TEST_F(Standings, RoundStandingsShowTheListTheTitleAndTheRound) {
    game.rounds_left = 3;
    set_palette_entry(1, 0);  // faded by its explosion
    show_until_waiting();

    expect_player_list();
    EXPECT_EQ(headless::screen_text(3, 12, 18), "Winner's Standings");
    EXPECT_EQ(headless::text_color_at(3, 12), 22);
    // 5 rounds with 3 left gives round 5 - 3 = 2.
    EXPECT_EQ(headless::screen_text(23, 15, 13), "Round 2 of 5 ");
    EXPECT_EQ(headless::text_color_at(23, 15), 22);
    EXPECT_EQ(headless::palette(1), (Rgb6{7, 57, 21})) << "trail colours restored";
    EXPECT_EQ(headless::pixel(0, 100), 50);
    EXPECT_EQ(headless::pixel(30, 100), 80);
    EXPECT_EQ(headless::pixel(290, 100), 80);
    EXPECT_EQ(headless::pixel(85, 100), 45);

    // The title pulses one level a refresh between 11 and 63.
    int low = 99, high = 0, writes = 0;
    for (const auto& w : palette_writes(22)) {
        ++writes;
        EXPECT_EQ(w.color.r, w.color.g);
        EXPECT_EQ(w.color.b, 0);
        low = std::min<int>(low, w.color.r);
        high = std::max<int>(high, w.color.r);
    }
    EXPECT_EQ(low, 11);
    EXPECT_EQ(high, 63);
    EXPECT_NEAR(writes, kRefreshHz, 2) << "a second of pulsing";
}

TEST_F(Standings, KeysAtTheRoundStandings) {
    const struct {
        std::string key;
        i16 rounds_left_after;
    } cases[] = {{"\x1b", 0}, {" ", 3}, {std::string("\0K", 2), 3}};
    // Esc gives up the remaining rounds by setting rounds_left to 0; the space and the arrow key
    // keep the 3.
    for (const auto& k : cases) {
        game.rounds_left = 3;
        headless::push_key("a");  // flushed before the wait
        // If the earlier "a" were not flushed, it would end the wait and game.key would hold it
        // instead of this key.
        headless::schedule_key(headless::now() + kUnitsPerSecond / 2, k.key);
        show_standings();
        EXPECT_EQ(game.rounds_left, k.rounds_left_after);
        EXPECT_EQ(game.key, k.key);
        EXPECT_EQ(headless::screen_text(3, 12, 18), std::string(18, ' ')) << "leaves a cleared screen";
    }
}

TEST_F(Standings, FinalStandingsOnACrossHatchUnderAVioletTitle) {
    game.rounds_left = 0;
    headless::script_random({0.25, 0.0});  // ramp 1 (200..215), frame base 200
    show_until_waiting();

    expect_player_list();
    EXPECT_EQ(headless::screen_text(2, 14, 15), "Final Standings");
    EXPECT_EQ(headless::text_color_at(2, 14), 22);
    EXPECT_EQ(headless::pixel(0, 0), 202) << "first diagonal";
    EXPECT_EQ(headless::pixel(319, 0), 202);
    EXPECT_EQ(headless::pixel(1, 1), 203);
    for (int x = 0; x < 320; x += 7)
        for (int y = 0; y < 200; y += 7) {
            if (x >= 70 && x <= 253 && y >= 22 && y <= 177) continue;  // box and frame
            // Text cells are 8 pixels wide and high: column 14 begins at x = 104 and 15 characters
            // end at 223; row 2 covers y 8 to 15.
            if (x >= 104 && x <= 223 && y >= 8 && y <= 15) continue;   // title
            const int p = headless::pixel(x, y);
            EXPECT_TRUE(p >= 200 && p <= 215) << x << "," << y << " is " << p;
        }
    EXPECT_EQ(headless::pixel(71, 23), 200) << "outer frame, darkest";
    EXPECT_EQ(headless::pixel(85, 37), 215) << "brightest where the frames meet";
    EXPECT_EQ(headless::pixel(150, 100), 0);

    int low = 99, high = 0;
    for (const auto& w : palette_writes(22)) {
        EXPECT_EQ(w.color.g, 0);
        EXPECT_EQ(w.color.r, w.color.b);
        low = std::min<int>(low, w.color.r);
        high = std::max<int>(high, w.color.r);
    }
    EXPECT_EQ(low, 10);
    EXPECT_EQ(high, 63) << "up to the top within a second";
}

TEST_F(Standings, AKeyAlreadyWaitingEndsTheFinalStandingsAtOnce) {
    game.rounds_left = 0;
    // Unlike the round standings, the final ones do not flush keys typed earlier, so this one ends
    // them before the title's first pulse step.
    headless::push_key("\x1b");
    show_standings();
    EXPECT_EQ(game.rounds_left, 0);
    EXPECT_EQ(headless::screen_text(2, 14, 15), "Final Standings") << "not cleared on the way out";
    EXPECT_EQ(palette_writes(22).size(), 1u) << "no pulse step";
}

}  // namespace
