/*
 * Runs single steps of move_cycle(1) and checks the result in two places: the game arrays for
 * position and crash flag, and the headless screen for the pixels left behind. One table varies
 * the colour ahead of the cycle, since that colour, together with the owner's state and the
 * self-hit setting, decides between moving, crashing and waiting. The other starts the cycle at
 * the rims of the playable area, x 1..311 and y 1..151, and follows it across to the far side.
 * Cycle and pixels must be set up before the step, because the step reads both.
 */
#include <ostream>

#include "match_fixture.h"

namespace {

struct PixelCase {
    const char* what;
    int pixel;         // colour index ahead of cycle 1
    i16 owner_state;   // cycle_state of cycle 2 (the other trail's owner)
    i16 self_hit_on;
    i16 marker_on;
    bool crashes;
    int end_x;         // where cycle 1 ends the step
    int head;          // colour at the end position (the pixel ahead if crashed)
};

// GoogleTest prints a parameter through this operator, so a failing case shows its label instead
// of raw bytes.
std::ostream& operator<<(std::ostream& os, const PixelCase& c) { return os << c.what; }

class MoveCycleOnto : public MatchTest, public ::testing::WithParamInterface<PixelCase> {};

TEST_P(MoveCycleOnto, CrashesOrMovesByColourIndex) {
    const PixelCase& c = GetParam();
    game.settings.self_hit_on = c.self_hit_on;
    game.settings.marker_on = c.marker_on;
    place(1, 100, 50, +1, 0);
    // Only cycle 2's state varies. The cycle 3 row leaves cycle_state[3] as the fixture has it and
    // expects that trail to be harmless.
    game.cycle_state[2] = c.owner_state;
    // A blocked cycle stays at x = 100, so this starting colour is also what the two held-back
    // rows expect to find there afterwards.
    set_pixel(100, 50, c.marker_on == 1 ? MarkerSlot : 1);
    set_pixel(101, 50, c.pixel);

    move_cycle(1);

    EXPECT_EQ(game.cycle_crashed[1], c.crashes ? 1 : 0);
    EXPECT_EQ(game.cycle_x[1], c.end_x);
    EXPECT_EQ(game.cycle_y[1], 50);
    EXPECT_EQ(headless::pixel(c.end_x, 50), c.head);
    // A crash also advances the position to 101, so the trail check covers crashed cycles too. It
    // is skipped only for a held-back cycle, whose head still stands on 100.
    if (c.end_x == 101) {
        EXPECT_EQ(headless::pixel(100, 50), 1) << "the old head becomes trail";
    }
}

// Rows are best read in pairs that differ in one value. Colour 2 crashes while its owner is Human
// or Cpu but is driven through when the owner is Off. Switching self-hit off spares only colour 1,
// not colour 2 or obstacles.
INSTANTIATE_TEST_SUITE_P(
    Table, MoveCycleOnto,
    ::testing::Values(
        PixelCase{"empty field, marker on", 0, 1, 1, 1, false, 101, MarkerSlot},
        PixelCase{"empty field, marker off", 0, 1, 1, 0, false, 101, 1},
        PixelCase{"own trail, self hit on", 1, 1, 1, 1, true, 101, 1},
        PixelCase{"own trail, self hit off", 1, 1, 0, 1, false, 101, MarkerSlot},
        PixelCase{"human trail in play", 2, Human, 1, 1, true, 101, 2},
        PixelCase{"computer trail in play", 2, Cpu, 1, 1, true, 101, 2},
        PixelCase{"other trail, self hit off", 2, Human, 0, 1, true, 101, 2},
        PixelCase{"trail of a cycle that is out", 2, Off, 1, 1, false, 101, MarkerSlot},
        PixelCase{"trail of cycle 3, out", 3, 1, 1, 1, false, 101, MarkerSlot},
        PixelCase{"grid", GridSlot, 1, 1, 1, false, 101, MarkerSlot},
        PixelCase{"border", BorderSlot, 1, 1, 1, false, 101, MarkerSlot},
        PixelCase{"obstacle", ObstacleSlot, 1, 1, 1, true, 101, ObstacleSlot},
        PixelCase{"obstacle, self hit off", ObstacleSlot, 1, 0, 1, true, 101, ObstacleSlot},
        PixelCase{"head marker holds it back", MarkerSlot, 1, 1, 1, false, 100, MarkerSlot},
        PixelCase{"head marker, own marker off", MarkerSlot, 1, 1, 0, false, 100, 1},
        PixelCase{"palette-plan colour", 80, 1, 1, 1, false, 101, MarkerSlot}));

struct WrapCase {
    const char* what;
    int x, y, dx, dy;
    int end_x, end_y;           // on a free pixel
    // One step short of the end position, against the heading: going right, 1 - 1 = 0; going left,
    // 311 + 1 = 312.
    int blocked_x, blocked_y;   // when the wrapped-to pixel is a head marker
};

std::ostream& operator<<(std::ostream& os, const WrapCase& c) { return os << c.what; }

class MoveCycleWrap : public MatchTest, public ::testing::WithParamInterface<WrapCase> {};

TEST_P(MoveCycleWrap, ComesInOnTheOppositeSide) {
    const WrapCase& c = GetParam();
    place(1, c.x, c.y, c.dx, c.dy);
    move_cycle(1);
    EXPECT_EQ(game.cycle_x[1], c.end_x);
    EXPECT_EQ(game.cycle_y[1], c.end_y);
    EXPECT_EQ(headless::pixel(c.end_x, c.end_y), MarkerSlot);
}

TEST_P(MoveCycleWrap, OntoAMarkerStandsOnTheBorderLineForOneStep) {
    const WrapCase& c = GetParam();
    place(1, c.x, c.y, c.dx, c.dy);
    set_pixel(c.end_x, c.end_y, MarkerSlot);  // another cycle's head

    move_cycle(1);
    EXPECT_EQ(game.cycle_crashed[1], 0);
    EXPECT_EQ(game.cycle_x[1], c.blocked_x);
    EXPECT_EQ(game.cycle_y[1], c.blocked_y);
    EXPECT_EQ(headless::pixel(c.blocked_x, c.blocked_y), MarkerSlot);

    // The other head moved on: the next step starts from the border line.
    set_pixel(c.end_x, c.end_y, 0);
    // From x = 0 heading right this is an ordinary step to 1, with no second wrap.
    move_cycle(1);
    EXPECT_EQ(game.cycle_x[1], c.end_x);
    EXPECT_EQ(game.cycle_y[1], c.end_y);
    EXPECT_EQ(headless::pixel(c.blocked_x, c.blocked_y), 1) << "trail left on the border line";
}

INSTANTIATE_TEST_SUITE_P(
    Edges, MoveCycleWrap,
    ::testing::Values(WrapCase{"right edge", 311, 40, +1, 0, 1, 40, 0, 40},
                      WrapCase{"left edge", 1, 40, -1, 0, 311, 40, 312, 40},
                      WrapCase{"top edge", 50, 1, 0, -1, 50, 151, 50, 152},
                      WrapCase{"bottom edge", 50, 151, 0, +1, 50, 1, 50, 0}));

}  // namespace
