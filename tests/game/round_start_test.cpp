/*
 * Checks what happens between starting a match and the first step of play: the countdown, the
 * placing of the cycles, the drawing of the field and the early exit when there are no rounds to
 * play. Each test calls one stage directly and then reads the headless tone log, screen and
 * palette along with the game state. Scripted random draws fix the layout and field, so positions
 * can be compared exactly. The tests loop over several settings, so each pass first resets the
 * platform or clears the screen to keep earlier output from being counted.
 */
#include "match_fixture.h"
#include "screens/screens.h"

namespace {

using RoundStart = MatchTest;

TEST_F(RoundStart, CountdownDigitsChangeAboutOnceASecondWithSoundOnAndOff) {
    // Lengths are in timer ticks, about 18.2 a second, so 9.1 ticks is the half-second note and
    // 18.2 the full second.
    struct Expect {
        double digit_tone, digit_ticks, zero_tone, zero_ticks;
    };
    for (int sound : {0, 1}) {
        SCOPED_TRACE(sound);
        // The log must start empty on each pass for the count of 16 below to hold. The display
        // mode is set again after the reset, while game.settings is kept.
        headless::reset();
        set_display_mode(DisplayMode::Graphics320);
        game.settings.sound_on = static_cast<i16>(sound);
        // Notes at tempo 120: a quarter is half a second, a half one second.
        const Expect e = sound ? Expect{440, 9.1, 880, 18.2} : Expect{30000, 10, 30000, 14};

        count_down();
        const auto& log = headless::tone_log();
        // Four tones for each of the four digits. This has to stop the test on failure, because
        // the loop indexes the log up to entry 15.
        ASSERT_EQ(log.size(), 16u);
        for (int d = 0; d < 4; ++d) {
            const auto* t = &log[4 * d];
            const bool zero = d == 3;
            EXPECT_EQ(t[0].frequency, zero ? e.zero_tone : e.digit_tone);
            EXPECT_NEAR(t[0].end - t[0].start, (zero ? e.zero_ticks : e.digit_ticks) * kUnitsPerTick, 1);
            // Pauses that follow each digit's tone. With sound on, a digit takes 9.1 + 8 + 0.1 +
            // 0.1 = 17.3 ticks, about 0.95 s; with sound off, 10 + 8.2 = 18.2 ticks, about 1 s.
            // Both fit the 0.9 to 1.05 s window below. The zero needs no long pause, as no digit
            // follows it.
            const double after[2][3] = {{8, 0.1, 0.1}, {0.1, 0.1, 0.1}};
            for (int i = 0; i < 3; ++i) {
                EXPECT_EQ(t[1 + i].frequency, 30000);
                EXPECT_NEAR(t[1 + i].end - t[1 + i].start, after[zero][i] * kUnitsPerTick, 1);
            }
            for (int i = 0; i < 4; ++i) EXPECT_TRUE(t[i].foreground);
            if (d > 0) {
                const double gap = static_cast<double>(t[0].start - log[4 * (d - 1)].start) / kUnitsPerSecond;
                EXPECT_GT(gap, 0.9) << "digit " << d;
                EXPECT_LT(gap, 1.05) << "digit " << d;
            }
        }
        for (auto [row, column] : {std::pair{12, 18}, {12, 22}, {8, 18}, {8, 22}})
            EXPECT_EQ(headless::screen_text(row, column, 1), " ") << row << "," << column;

        // The clock must stand still across the call: a background tone is queued without waiting
        // for its 5 ticks.
        const GameTime before = headless::now();
        play_tone(500, 5);
        EXPECT_FALSE(headless::tone_log().back().foreground) << "play goes on in background";
        EXPECT_EQ(headless::now(), before);
    }
}

TEST_F(RoundStart, LayoutsPlaceEveryCycleAndOnlyCyclesInPlayShow) {
    GameSettings& s = game.settings;
    // With cycle 1 left Human by the fixture and cycle 3 not switched on, three cycles are in
    // play, which is the alive_count expected below.
    s.cycle_mode[2] = Cpu;
    s.cycle_mode[4] = Human;
    s.round_count = 9;
    game.rounds_left = 9;
    const char* names[5] = {"", "Ann", "Hal2001", "JohnDoe", "Zed"};
    for (int k = 1; k <= 4; ++k) game.cycle_name[k] = names[k];

    struct Spot {
        int x, y, dx, dy;
    };
    // The spots lie around the centre block at (156, 76), 5 pixels away sideways and 4 up or down,
    // each heading outwards.
    const Spot E{161, 76, 1, 0}, W{151, 76, -1, 0}, S{156, 80, 0, 1}, N{156, 72, 0, -1};
    const struct {
        // The draw is multiplied by 3 and rounded to give the layout number. Each layout shifts
        // the cycles one place along the order E, W, S, N, so cycle 1 starts at E, W, S and N in
        // turn.
        double rnd;
        Spot spots[4];
    } layouts[] = {
        {0.0, {E, W, S, N}},      // 0
        {0.3, {W, S, N, E}},      // 0.9 rounds to 1
        {0.5, {S, N, E, W}},      // 1.5 rounds to even 2
        {0.9, {N, E, W, S}},      // 2.7 rounds to 3
    };
    for (const auto& layout : layouts) {
        SCOPED_TRACE(layout.rnd);
        // Read on every pass because start_round() counts down: four layouts take rounds_left from
        // 9 to 5, so it doesn't run out.
        const i16 rounds_before = game.rounds_left;
        clear_screen();
        headless::script_random(round_start_draws(layout.rnd));
        ASSERT_TRUE(start_round());

        EXPECT_EQ(game.rounds_left, rounds_before - 1);
        EXPECT_EQ(game.alive_count, 3);
        EXPECT_EQ(game.step_countdown, 1);
        for (int k = 1; k <= 4; ++k) {
            const Spot& spot = layout.spots[k - 1];
            EXPECT_EQ(game.cycle_x[k], spot.x) << k;
            EXPECT_EQ(game.cycle_y[k], spot.y) << k;
            EXPECT_EQ(game.cycle_dx[k], spot.dx) << k;
            EXPECT_EQ(game.cycle_dy[k], spot.dy) << k;
            EXPECT_EQ(game.cycle_crashed[k], 0) << k;
            EXPECT_EQ(game.cycle_state[k], s.cycle_mode[k]) << k;
            if (k == 3) {
                EXPECT_NE(headless::pixel(spot.x, spot.y), 3) << "an Off cycle has no head";
            } else {
                // The fixture has markers on, yet the head shows the cycle's own colour here, not
                // MarkerSlot.
                EXPECT_EQ(headless::pixel(spot.x, spot.y), k) << "head in its own colour";
            }
        }
    }
    // The fixture gives slot 3 a colour too, (21, 45, 23), so black shows that the entry was held
    // back on purpose.
    EXPECT_EQ(headless::palette(3), (Rgb6{0, 0, 0})) << "Off cycle's entry stays black";
    for (int k : {1, 2, 4, 5, 6, 7, 8})
        EXPECT_EQ(headless::palette(k), (Rgb6{static_cast<std::uint8_t>(7 * k),
                                              static_cast<std::uint8_t>(63 - 6 * k),
                                              static_cast<std::uint8_t>(20 + k)}))
            << k;

    // Status panel: a box per cycle in the match, names centred in 7 columns.
    EXPECT_EQ(headless::screen_text(21, 2, 7), "Cycle 1");
    // "Ann" leaves 4 of the 7 columns free, 2 on each side, so it starts at 2 + 2 = 4. "Hal2001"
    // fills all 7 and starts at column 12 itself.
    EXPECT_EQ(headless::screen_text(23, 4, 3), "Ann");
    EXPECT_EQ(headless::text_color_at(23, 4), 1);
    EXPECT_EQ(headless::screen_text(21, 12, 7), "Cycle 2");
    EXPECT_EQ(headless::screen_text(23, 12, 7), "Hal2001");
    EXPECT_EQ(headless::text_color_at(23, 12), 2);
    EXPECT_EQ(headless::screen_text(21, 32, 7), "Cycle 4");
    EXPECT_EQ(headless::screen_text(23, 34, 3), "Zed");
    EXPECT_NE(headless::screen_text(21, 22, 7), "Cycle 3");
    EXPECT_EQ(headless::pixel(2, 157), 1) << "box outline in the cycle's colour";
    // The panel background is colour 80 at row 153 and 4 lower at row 157, so seeing 76 means
    // nothing was drawn over it.
    EXPECT_EQ(headless::pixel(157, 157), 80 - 4) << "no box for an Off cycle";
}

TEST_F(RoundStart, FieldOutlineGridAndWalls) {
    for (int grid : {0, 1}) {
        for (int walls : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "grid " << grid << " walls " << walls);
            clear_screen();
            game.settings.grid_on = static_cast<i16>(grid);
            game.settings.walls_on = static_cast<i16>(walls);
            draw_field();
            EXPECT_EQ(game.round_field, EmptyField);
            EXPECT_EQ(headless::pixel(0, 0), BorderSlot);
            EXPECT_EQ(headless::pixel(312, 152), BorderSlot);
            // The outermost ring is drawn in GridSlot even with the grid off, and walls replace it
            // with obstacles.
            EXPECT_EQ(headless::pixel(1, 30), walls ? ObstacleSlot : GridSlot);
            EXPECT_EQ(headless::pixel(311, 151), walls ? ObstacleSlot : GridSlot);
            EXPECT_EQ(headless::pixel(11, 30), grid ? GridSlot : 0);
            EXPECT_EQ(headless::pixel(30, 141), grid ? GridSlot : 0);
            // x = 141 = 1 + 14 x 10 is a grid column, so only the clearing can leave this pixel
            // blank when the grid is on.
            EXPECT_EQ(headless::pixel(141, 60), 0) << "the clearing has no grid";
            EXPECT_EQ(headless::pixel(156, 76), ObstacleSlot) << "centre block";
            // The gates are obstacles in all four combinations, so they don't depend on the walls
            // setting.
            for (auto [x, y] : {std::pair{156, 1}, {156, 151}, {1, 76}, {310, 76}})
                EXPECT_EQ(headless::pixel(x, y), ObstacleSlot) << "gate at " << x << "," << y;
            EXPECT_EQ(headless::pixel(0, 153), 80);
            EXPECT_EQ(headless::pixel(0, 190), 50);
        }
    }
}

TEST_F(RoundStart, ARoundCountOfZeroOrBelowEndsTheMatchAtOnce) {
    for (i16 count : {i16{0}, i16{-3}}) {
        SCOPED_TRACE(count);
        headless::reset();
        set_display_mode(DisplayMode::Graphics320);
        game.settings.round_count = count;
        // Values other than the expected 18 and 0, so the checks below prove that start_match()
        // sets both.
        game.menu_row = 7;
        game.menu_move = 1;
        // Both names are still asked for and stored before the match ends, so each human needs a
        // line of input.
        headless::push_text("Ann\rBob\r");

        EXPECT_EQ(start_match(), Screen::MainMenu);
        EXPECT_EQ(game.menu_row, 18);
        EXPECT_EQ(game.menu_move, 0);
        EXPECT_TRUE(headless::tone_log().empty()) << "no countdown";
        EXPECT_EQ(game.cycle_name[1], "Ann");
        EXPECT_EQ(game.cycle_name[2], "Bob");
    }
}

}  // namespace
