/*
 * Checks how a running round is held and let go again, by a direct call or by a pad's Start. While
 * it is held, game time stands, the overlay is shown and input goes to the hold instead of the key
 * queue. The first fresh press ends the hold and is used up by it.
 */
#include "input_fixture.h"
#include "platform/input/input.h"
#include "platform/present/overlay.h"
#include "platform/replay/viewer.h"
#include "platform/screen/screen.h"

namespace {

using Pause = PlatformTest;

TEST_F(Pause, OnlyARoundIsHeldAndAFreshPressResumesIt) {
    set_display_mode(DisplayMode::Graphics320);
    pad_connected("pad", 1);
    hold_round();
    // No round is running, so the hold_round() above did nothing and Start is an ordinary Enter.
    pad_pressed(1, PadControl::Start, 0);
    EXPECT_FALSE(machine::input.held) << "outside a round nothing holds";
    EXPECT_FALSE(machine::overlay.shown);
    EXPECT_EQ(waiting_keys(), "\r");

    start_test_round();
    print_text("X", LineEnd::No);
    const auto pixels = machine::screen.pixels;
    const auto version = machine::screen.pixel_version;
    EXPECT_FALSE(game_time_held());
    hold_round();
    ASSERT_TRUE(machine::input.held);
    EXPECT_TRUE(game_time_held()) << "game time stands while the round is held";
    EXPECT_TRUE(machine::overlay.shown);
    EXPECT_TRUE(machine::overlay.dim);
    EXPECT_EQ(machine::overlay.lines[0], "PAUSED");
    EXPECT_EQ(machine::screen.pixels, pixels) << "the overlay is not drawn into the game's screen";
    EXPECT_EQ(machine::screen.pixel_version, version);

    // The result tells whether the hold took the press; the argument tells whether the press is a
    // fresh one, and only a fresh one resumes.
    EXPECT_TRUE(held_takes_press(false)) << "a modifier or a repeat is taken but does not resume";
    pad_axis_moved(1, PadAxis::LeftX, -30000, 0);
    EXPECT_TRUE(machine::input.held) << "a stick does not resume";
    EXPECT_TRUE(held_takes_press(true));
    EXPECT_FALSE(machine::input.held);
    EXPECT_FALSE(game_time_held());
    EXPECT_FALSE(machine::overlay.shown);
    EXPECT_FALSE(held_takes_press(true)) << "the next press is the game's";
    EXPECT_EQ(waiting_keys(), "");
}

TEST_F(Pause, APadHoldsARoundWithStartAndAnyButtonResumesUndelivered) {
    pad_connected("pad", 1);
    start_test_round();
    // Start is in the list because it works both ways: it holds a running round and resumes a held
    // one.
    for (PadControl resume : {PadControl::A, PadControl::Left, PadControl::Start, PadControl::Other}) {
        pad_pressed(1, PadControl::Start, 0);
        ASSERT_TRUE(machine::input.held);
        pad_pressed(1, resume, 0);
        EXPECT_FALSE(machine::input.held) << "control " << int(resume);
    }
    EXPECT_EQ(waiting_keys(), "");
    // Left was used in the loop to resume and was not released, yet this press must still turn the
    // cycle.
    pad_pressed(1, PadControl::Left, 0);
    EXPECT_EQ(waiting_keys(), "Q");
}

}  // namespace
