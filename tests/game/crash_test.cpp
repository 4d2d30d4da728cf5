/*
 * Checks what a crash does to scores, player states, palette, sound and screen. A crash is first
 * only flagged in cycle_crashed; the explosion, the fading of the trail and the points for the
 * others follow in the next step, or at once when crash_cycle is called directly. The tests read
 * the results from the headless logs of palette writes and tones, and script the draw that picks
 * the kind of explosion. Tests that end a round must schedule the answering keys first, because
 * the step itself waits for them.
 */
#include <ostream>
#include <vector>

#include "match_fixture.h"

namespace {

// Pauses are played as tones of this frequency, so the tone log holds them next to real sounds and
// they can be counted there.
constexpr double kPause = 30000;

// The key that ends the round's wait, then the one that leaves the standings.
void answer_round_end() {
    // The times count from the moment of the call, so this belongs just before the step that ends
    // the round.
    const GameTime t = headless::now() + 10 * kUnitsPerSecond;
    headless::schedule_key(t, " ");
    headless::schedule_key(t + kUnitsPerSecond, " ");
}

using Crashes = MatchTest;

// Explosions run in cycle order, and each gives a point to every cycle still in play, crashed or
// not. Cycle 1 goes first and cycle 2 gains a point; when cycle 2 goes, nobody is left to gain
// one.
TEST_F(Crashes, TheLastTwoCrashingInOneStepExplodeInOrderAndOnlyTheSecondScores) {
    clear_screen();
    place(1, 100, 50, +1, 0);
    place(2, 100, 51, 0, -1);
    set_pixel(100, 50, MarkerSlot);
    set_pixel(100, 51, MarkerSlot);
    set_pixel(101, 50, ObstacleSlot);
    game.settings.speed_delay = 4;
    headless::script_random({0.5, 0.5});  // two explosions that draw nothing
    const std::size_t mark = headless::palette_log().size();

    move_step();
    // Cycle 2 ran into the trail cycle 1 left this very step: cycle 1 is still in play.
    EXPECT_EQ(game.cycle_crashed[1], 1);
    EXPECT_EQ(game.cycle_crashed[2], 1);
    EXPECT_EQ(game.cycle_state[1], Human);
    EXPECT_EQ(game.cycle_state[2], Human);
    EXPECT_EQ(game.alive_count, 2);
    // The countdown has been reloaded from speed_delay, so the explosions wait for the next step.
    EXPECT_EQ(game.step_countdown, 4);
    EXPECT_FALSE(game.round_over);
    EXPECT_EQ(headless::palette_log().size(), mark) << "nothing explodes in the step of the crash";
    EXPECT_EQ(headless::pixel(101, 50), ObstacleSlot) << "a crashed cycle draws no head";

    game.rounds_left = 0;
    answer_round_end();
    move_step();
    EXPECT_EQ(game.cycle_score[1], 0);
    EXPECT_EQ(game.cycle_score[2], 1);
    EXPECT_EQ(game.alive_count, 0);
    EXPECT_EQ(game.cycle_state[1], 0);
    EXPECT_EQ(game.cycle_state[2], 0);
    EXPECT_EQ(game.cycle_crashed[1], 0);
    EXPECT_EQ(game.cycle_crashed[2], 0);
    EXPECT_TRUE(game.round_over);
    const auto fade1 = writes_since(mark, 1);
    const auto fade2 = writes_since(mark, 2);
    ASSERT_GE(fade1.size(), 64u);
    ASSERT_GE(fade2.size(), 64u);
    // Index 63 is the last of the 64 writes of a fade, so the first trail is black before the
    // second starts to fade.
    EXPECT_LT(fade1[63].time, fade2[0].time) << "cycle 1 explodes and fades first";
}

// Cycle 2 explodes first and gives a point to 1 and 3, then cycle 3 gives one to 1: the scores end
// at 2, 0 and 1.
TEST_F(Crashes, ACycleWaitingForItsOwnExplosionStillGainsThePoint) {
    game.settings.cycle_mode[3] = Human;
    place(1, 30, 30, +1, 0);
    place(2, 60, 60, +1, 0);
    place(3, 90, 90, +1, 0);
    game.cycle_crashed[2] = 1;
    game.cycle_crashed[3] = 1;
    game.rounds_left = 0;
    headless::script_random({0.5, 0.5});
    answer_round_end();

    move_step();
    EXPECT_EQ(game.cycle_score[1], 2);
    EXPECT_EQ(game.cycle_score[2], 0);
    EXPECT_EQ(game.cycle_score[3], 1);
    EXPECT_EQ(game.alive_count, 1);
    EXPECT_EQ(game.cycle_x[1], 31) << "cycle 1 moved before the explosions";
    EXPECT_TRUE(game.round_over);
}

// Without the Esc, the explosion of cycle 1 would give cycles 2 and 3 a point each.
TEST_F(Crashes, EscWithACrashPendingEndsTheRoundWithoutPoints) {
    game.settings.cycle_mode[3] = Cpu;
    place(1, 30, 30, +1, 0);
    place(2, 60, 60, +1, 0);
    place(3, 90, 90, +1, 0, Cpu);
    game.cycle_crashed[1] = 1;
    // A countdown this long keeps a step from falling due by itself, so the explosion in this pass
    // must come from the Esc.
    game.step_countdown = 50;
    game.rounds_left = 0;
    headless::script_random({0.5});
    headless::push_key("\x1b");
    answer_round_end();

    play_pass();
    EXPECT_TRUE(game.round_over) << "the pass of the Esc runs the last step";
    // The count can drop below zero, so code that reads it must not take 0 as its lowest value.
    EXPECT_EQ(game.alive_count, -1);
    for (int c = 1; c <= 4; ++c) {
        EXPECT_EQ(game.cycle_score[c], 0) << c;
        EXPECT_EQ(game.cycle_state[c], 0) << c;
    }
    EXPECT_EQ(game.cycle_crashed[1], 0) << "the pending crash exploded";
}

TEST_F(Crashes, MassKillRingsAndTonesSoundWithSoundOff) {
    place(1, 100, 60, +1, 0);
    place(2, 200, 100, -1, 0, Cpu);
    // Both slots get their colours first, so that the black checked below is the work of
    // mass_kill.
    apply_slot_color(GridSlot);
    apply_slot_color(ObstacleSlot);

    mass_kill();
    EXPECT_EQ(game.alive_count, 0);
    EXPECT_EQ(game.step_countdown, 1);
    EXPECT_EQ(game.cycle_state[1], 0);
    EXPECT_EQ(game.cycle_state[2], 0);
    EXPECT_EQ(headless::palette(GridSlot), (Rgb6{0, 0, 0}));
    EXPECT_EQ(headless::palette(ObstacleSlot), (Rgb6{0, 0, 0}));
    // The rings are centred on the heads, though drawn through the view.
    for (auto [x, y] : {std::pair{100, 60}, {200, 100}}) {
        // Radius 28 is the outermost ring, so radius 29 must still be background. Colours fall
        // from 80 at radius 1 to 53 at radius 28.
        EXPECT_EQ(headless::pixel(x - 28, y), 53) << "outer ring of the last colour";
        EXPECT_EQ(headless::pixel(x + 28, y), 53);
        EXPECT_EQ(headless::pixel(x + 29, y), 0);
        EXPECT_EQ(headless::pixel(x + 1, y), 80) << "innermost ring";
    }

    const auto& log = headless::tone_log();
    ASSERT_EQ(log.size(), 340u);
    // The sequence starts at 12937 and ends at 337, every tone in the foreground and 2000 units
    // long.
    EXPECT_EQ(log.front().frequency, 10000 + 29 * 100 + 37);
    EXPECT_EQ(log.back().frequency, 100 + 2 * 100 + 37);
    for (const auto& t : log) {
        EXPECT_TRUE(t.foreground);
        EXPECT_EQ(t.end - t.start, 2000);
    }
    // Back in background: the next tone does not hold the program.
    const GameTime before = headless::now();
    // A foreground tone would move the clock on by its own length, so an unchanged time shows that
    // the mode was put back.
    play_tone(500, 10);
    EXPECT_EQ(headless::now(), before);
}

struct KindCase {
    double rnd;
    int pauses;        // 0.1-tick pauses of the kind itself
    int spot;          // colour left on the crash pixel, -1 not checked
};

// GoogleTest prints a parameter with this operator, which makes a failing case readable.
std::ostream& operator<<(std::ostream& os, const KindCase& c) { return os << "RND " << c.rnd; }

class ExplosionKind : public MatchTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(ExplosionKind, DrawsAndPausesWhateverTheSoundSwitch) {
    const KindCase& k = GetParam();
    place(1, 100, 50, +1, 0);
    game.cycle_crashed[1] = 1;
    set_pixel(100, 50, 1);
    headless::script_random({k.rnd});
    // explode_cycle takes both values by reference and clears them, so the checks below see the
    // change through these names.
    i16& crashed = game.cycle_crashed[1];
    i16& state = game.cycle_state[1];
    const std::size_t mark = headless::palette_log().size();

    explode_cycle(21, 42, 63, 1, crashed, state, 0, 100, 50);

    EXPECT_EQ(crashed, 0);
    EXPECT_EQ(state, 0);
    if (k.spot >= 0) {
        EXPECT_EQ(headless::pixel(100, 50), k.spot);
    }
    // Three pauses are common to all kinds. The log holds nothing else, which shows that an
    // explosion with sound off plays no audible tone.
    EXPECT_EQ(count_tones(kPause), k.pauses + 3);
    EXPECT_EQ(headless::tone_log().size(), static_cast<std::size_t>(k.pauses + 3));
    int tenths = 0;
    // A comparison adds 0 or 1 to the sum. 5000 units are 0.1 tick, and only one of the three
    // common pauses has that length.
    for (const auto& t : headless::tone_log()) tenths += t.end - t.start == 5000;
    EXPECT_EQ(tenths, k.pauses + 1) << "the kind's pauses and the closing 0.1";

    // The background flashed in the cycle's colour and is black again; the trail faded out.
    bool flashed = false;
    for (const auto& w : writes_since(mark, 0)) flashed |= w.color == Rgb6{21, 42, 63};
    EXPECT_TRUE(flashed);
    EXPECT_EQ(headless::palette(0), (Rgb6{0, 0, 0}));
    EXPECT_EQ(headless::palette(1), (Rgb6{0, 0, 0}));
}

// The kind is round(8 x RND), halves to even: 0.1875 gives 1.5 and so kind 2, 0.99 gives 7.92 and
// so kind 8. Spikes and rings take further draws that are not scripted here, so their crash pixel
// is not checked. Kinds that draw nothing leave the trail colour 1 in place.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ExplosionKind,
    ::testing::Values(KindCase{0.0, 0, -1},        // debris spikes
                      KindCase{0.0625, 0, -1},     // 0.5 rounds to even: spikes again
                      KindCase{0.125, 12, -1},     // rings of random colour
                      KindCase{0.1875, 18, 0},     // 1.5 rounds to 2: blast hole
                      KindCase{0.25, 18, 0},
                      KindCase{0.375, 12, ObstacleSlot},  // debris blob
                      KindCase{0.5, 0, 1},         // kinds 4..8 draw nothing
                      KindCase{0.99, 0, 1}));

// Where each kind draws round the crash pixel (100, 50), on a patch of grid
// colour so that both the black hole and the obstacle debris show.
struct CentreCase {
    const char* what;
    std::vector<double> draws;
    int row;              // a row through the drawing
    int from_x, to_x;     // its extent on that row
    int color;
};

std::ostream& operator<<(std::ostream& os, const CentreCase& c) { return os << c.what; }

class ExplosionCentre : public MatchTest, public ::testing::WithParamInterface<CentreCase> {};

TEST_P(ExplosionCentre, EachKindDrawsRoundTheCrashPixel) {
    const CentreCase& k = GetParam();
    fill_box(60, 20, 140, 80, GridSlot);
    headless::script_random(k.draws);
    i16 crashed = 1, state = Human;

    explode_cycle(21, 42, 63, 1, crashed, state, 0, 100, 50);

    // The pixels just outside both ends must keep the patch colour, so a drawing that is shifted
    // or one pixel too wide fails.
    EXPECT_EQ(headless::pixel(k.from_x - 1, k.row), GridSlot);
    EXPECT_EQ(headless::pixel(k.from_x, k.row), k.color);
    EXPECT_EQ(headless::pixel(k.to_x, k.row), k.color);
    EXPECT_EQ(headless::pixel(k.to_x + 1, k.row), GridSlot);
}

std::vector<double> spikes_pointing_right() {
    std::vector<double> draws{0.0};  // kind 0
    // Each of the 17 spikes takes two draws, an angle and then a radius. All lie on one line here,
    // which makes the extent predictable.
    for (int n = 0; n < 17; ++n) draws.insert(draws.end(), {0.0, 0.999});  // angle 0, radius 20
    return draws;
}

std::vector<double> rings_all_obstacle() {
    std::vector<double> draws{0.125};  // kind 1
    // One colour draw per ring: twelve rings, matching the twelve pauses counted for this kind.
    draws.insert(draws.end(), 12, 0.9);  // colour 7 for every ring
    return draws;
}

// The extents follow from centre and radius: spikes run from 99 to 99 + 20, rings cover 100 - 11
// to 100 + 11, the hole 99 - 17 to 99 + 17 and the blob 99 - 11 to 99 + 11.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ExplosionCentre,
    ::testing::Values(
        // Spikes start one pixel up and left of the crash pixel.
        CentreCase{"spikes", spikes_pointing_right(), 49, 99, 119, ObstacleSlot},
        // Rings round the crash pixel itself.
        CentreCase{"rings", rings_all_obstacle(), 50, 89, 111, ObstacleSlot},
        // Hole and blob: circles round (99, 49) and (99, 50).
        CentreCase{"hole", {0.25}, 50, 82, 116, 0},
        CentreCase{"blob", {0.375}, 49, 88, 110, ObstacleSlot}));

// Each run starts from a reset, so the logs of the silent run cannot leak into the one with sound.
TEST_F(Crashes, TrailFadeIsSilentAndImmediateWithSoundOffAndRumblesWithSoundOn) {
    for (int sound : {0, 1}) {
        headless::reset();
        set_display_mode(DisplayMode::Graphics320);
        headless::script_random({0.5});
        i16 crashed = 1, state = Human;
        const std::size_t mark = headless::palette_log().size();
        explode_cycle(63, 0, 31, 2, crashed, state, sound, 10, 10);

        const auto fade = writes_since(mark, 2);
        ASSERT_EQ(fade.size(), 64u) << "sound " << sound;
        EXPECT_EQ(fade.front().color, (Rgb6{63, 0, 31}));
        EXPECT_EQ(fade[1].color, (Rgb6{62, 0, 31})) << "31 - round(31 / 63) keeps 31";
        EXPECT_EQ(fade.back().color, (Rgb6{0, 0, 0}));
        // Sound sets the pace of the fade: 64 writes have 63 gaps of 5000 units, 315000 in all.
        // With sound off, all the writes share one moment.
        EXPECT_EQ(fade.back().time - fade.front().time, sound ? 63 * 5000 : 0) << "sound " << sound;

        int rumble = 0;
        for (const auto& t : headless::tone_log()) {
            // Pauses are logged with sound on and off alike, so they are left out of the rumble
            // count.
            if (t.frequency == kPause) continue;
            ++rumble;
            EXPECT_GE(t.frequency, 37);
            EXPECT_LE(t.frequency, 137);
            EXPECT_EQ(t.end - t.start, 5000);
        }
        EXPECT_EQ(rumble, sound ? 64 : 0);
    }
}

TEST_F(Crashes, CrashCoversTheCyclesQuarterOfTheStatusStripAndDropsKeys) {
    game.settings.cycle_mode[3] = Human;
    place(1, 30, 30, +1, 0);
    place(3, 90, 90, +1, 0);
    game.cycle_crashed[3] = 1;
    // crash_cycle takes no argument and works on the current cycle, so it has to be set first.
    game.current_cycle = 3;
    headless::script_random({0.5});
    headless::push_text("qwqw");

    crash_cycle();
    // The strip of cycle 3 spans x 157 to 233. Its colour starts at 80 in row 153 and falls by one
    // a row: 76 in row 157, 50 in row 183, and still 50 in row 199.
    EXPECT_EQ(headless::pixel(157, 153), 80);
    EXPECT_EQ(headless::pixel(233, 157), 76);
    EXPECT_EQ(headless::pixel(195, 183), 50);
    EXPECT_EQ(headless::pixel(195, 199), 50);
    EXPECT_EQ(headless::pixel(156, 160), 0);
    EXPECT_EQ(headless::pixel(234, 160), 0);
    EXPECT_EQ(game.alive_count, 1);
    EXPECT_EQ(game.cycle_score[1], 1);
    EXPECT_EQ(poll_key(), "") << "keys typed before the explosion are gone";
}

}  // namespace
