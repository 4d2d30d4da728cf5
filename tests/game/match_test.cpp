#include <optional>

#include "match_fixture.h"
#include "screens/screens.h"

namespace {

constexpr GameTime seconds(double s) { return static_cast<GameTime>(s * kUnitsPerSecond); }

enum class Title { None, Round, Final };

// Which standings title was showing at time t: the round title pulses in
// yellow (red = green, no blue), the final one in violet (no green).
Title title_at(const std::vector<headless::PaletteWrite>& writes, GameTime t) {
    std::optional<Rgb6> last;
    for (const auto& w : writes)
        if (w.time <= t) last = w.color;
    if (!last) return Title::None;
    if (last->g == 0 && last->r == last->b) return Title::Final;
    if (last->b == 0 && last->r == last->g) return Title::Round;
    return Title::None;
}

int rounds_counted_down() {
    int n = 0;
    for (const auto& t : headless::tone_log())
        n += t.frequency == 30000 && t.end - t.start == 14 * kUnitsPerTick;  // the pause of the "0"
    return n;
}

class Match : public MatchTest {
protected:
    Title title_at(double s) const { return ::title_at(palette_writes(22), seconds(s)); }

    void SetUp() override {
        MatchTest::SetUp();
        game.settings.speed_delay = 100;  // a step every 10 ms
        headless::push_text("Ann\r\r");   // cycle 2 types nothing
    }
};

// Rounds of layout 0 end with both cycles on the side gates in one step
// (149 steps out), rounds of layout 1 with cycle 2 on the bottom gate.
// Play begins about 3.8 s (the countdown) after the key that ended the last standings.
TEST_F(Match, ThreeRoundsForTwoHumansPlayedByScriptedKeys) {
    game.settings.round_count = 3;
    std::vector<double> draws;
    auto add = [&](std::vector<double> more) { draws.insert(draws.end(), more.begin(), more.end()); };
    add(round_start_draws(0.0));
    add({0.5, 0.5});  // explosions that draw nothing
    add(round_start_draws(0.3));
    add({0.5});
    add(round_start_draws(0.0));
    add({0.5});
    headless::script_random(draws);

    headless::schedule_key(seconds(7), " ");    // round 1 over
    headless::schedule_key(seconds(8), " ");    // its standings
    headless::schedule_key(seconds(14), "x");
    headless::schedule_key(seconds(15), std::string("\0H", 2));
    // Round 3: cycle 1 turns up out of the head-on line and outlives cycle 2.
    headless::schedule_key(seconds(15 + 3.8 + 0.5), "q");
    headless::schedule_key(seconds(22), " ");
    headless::schedule_key(seconds(23), " ");

    EXPECT_EQ(start_match(), Screen::MainMenu);

    EXPECT_EQ(game.cycle_name[1], "Ann");
    EXPECT_EQ(game.cycle_name[2], "JohnDoe");
    EXPECT_EQ(game.cycle_score[1], 2);
    EXPECT_EQ(game.cycle_score[2], 1);
    EXPECT_EQ(rounds_counted_down(), 3);
    EXPECT_EQ(game.rounds_left, 0);
    EXPECT_EQ(game.menu_row, 18);
    EXPECT_EQ(game.menu_move, 0);

    EXPECT_EQ(title_at(6.9), Title::None) << "the end of round 1 waits for a key";
    EXPECT_EQ(title_at(7.5), Title::Round);
    EXPECT_EQ(title_at(14.5), Title::Round);
    EXPECT_EQ(title_at(21.9), Title::Round) << "the end of round 3 waits for a key";
    EXPECT_EQ(title_at(22.9), Title::Final);
    EXPECT_LT(headless::now(), seconds(23.1)) << "the last key ends the match";
    EXPECT_EQ(headless::screen_text(1, 1, 40), std::string(40, ' ')) << "left on a cleared screen";
}

TEST_F(Match, EscAtTheRoundStandingsEndsTheMatch) {
    game.settings.round_count = 5;
    headless::script_random(round_start_draws(0.0));
    headless::script_random({0.5, 0.5});
    headless::schedule_key(seconds(7), " ");
    headless::schedule_key(seconds(8), "\x1b");
    headless::schedule_key(seconds(20), " ");  // never needed

    EXPECT_EQ(start_match(), Screen::MainMenu);
    EXPECT_EQ(rounds_counted_down(), 1);
    EXPECT_EQ(game.rounds_left, 0);
    EXPECT_EQ(game.cycle_score[2], 1);
    EXPECT_EQ(title_at(7.5), Title::Round);
    EXPECT_EQ(title_at(30), Title::Round) << "no final standings";
    EXPECT_LT(headless::now(), seconds(8.1));
}

TEST_F(Match, AOneRoundMatchShowsOnlyTheFinalStandings) {
    headless::script_random(round_start_draws(0.0));
    headless::script_random({0.5, 0.5});
    headless::schedule_key(seconds(7), " ");
    headless::schedule_key(seconds(8), "\x1b");  // acts like any other key here

    EXPECT_EQ(start_match(), Screen::MainMenu);
    EXPECT_EQ(rounds_counted_down(), 1);
    EXPECT_EQ(title_at(7.5), Title::Final);
    for (const auto& w : palette_writes(22)) EXPECT_EQ(w.color.g, 0) << "only the violet title";
    EXPECT_LT(headless::now(), seconds(8.1));
}

TEST_F(Match, NamePromptRefusesEightLettersAndTakesSeven) {
    headless::reset();
    set_display_mode(DisplayMode::Graphics320);
    game.prompt_label = "Cycle 3";
    headless::push_text("Abcdefgh\r");
    for (char ch : std::string("Ab, c d\r")) headless::schedule_key(kUnitsPerSecond, std::string(1, ch));

    ask_name();
    EXPECT_EQ(game.typed_name, "Ab, c d");
    EXPECT_EQ(headless::screen_text(4, 7, 27), "Cycle 3, what is your name?");
    EXPECT_EQ(headless::text_color_at(4, 7), 3);
    EXPECT_EQ(headless::text_color_at(4, 14), 15);
    EXPECT_EQ(headless::screen_text(5, 7, 21), "(Less than 8 Letters)");
    EXPECT_EQ(headless::screen_text(12, 15, 8), "Ab, c d ") << "the refused name is gone";
    EXPECT_EQ(headless::text_color_at(12, 15), 19);
    EXPECT_EQ(headless::pixel(95, 71), 45);
    EXPECT_EQ(headless::pixel(80, 56), 30);
    EXPECT_EQ(headless::pixel(110, 86), 30);
}

TEST_F(Match, ComputerCyclesDrawNamesAndOffCyclesAreJohnDoe) {
    GameSettings& s = game.settings;
    s.cycle_mode[1] = Cpu;
    s.cycle_mode[2] = Human;
    s.cycle_mode[3] = Off;
    s.cycle_mode[4] = Cpu;
    s.round_count = 0;
    headless::reset();
    headless::script_random({0.0, 0.99});  // 0 and 23.76, which rounds to 24
    headless::push_text("\r");

    start_match();
    EXPECT_EQ(game.cycle_name[1], "UNIVAC");
    EXPECT_EQ(game.cycle_name[2], "JohnDoe");
    EXPECT_EQ(game.cycle_name[3], "JohnDoe");
    EXPECT_EQ(game.cycle_name[4], "Whamo!");
}

}  // namespace
