/*
 * Drives the pad layer with made-up instance numbers and times in milliseconds, then looks at the
 * keys it put in the queue. A test connects its pads, starts a round if steering is wanted, sends
 * presses, stick positions or repeat ticks, and reads waiting_keys(), which joins the keys with
 * "|" and empties the queue, so each reading covers only what came since the last one. Places,
 * held directions, the queue and the held flag carry over from call to call within a test, so the
 * order of the lines matters.
 */
#include <vector>

#include "input_fixture.h"

namespace {

using Pads = PlatformTest;

// A place is remembered by the pad's name, while the instance number is new on each connection:
// "a" leaves as 10 and is back in place 0 as 13. A place of an absent pad is given away only when
// no unused one is left, so "c" gets 2 but the second "e" gets 1. After that "b" has lost its
// claim and gets -1, as no place is empty.
TEST_F(Pads, FourPlacesKeptForTheirPadAcrossAReconnect) {
    EXPECT_EQ(pad_connected("a", 10), 0);
    EXPECT_EQ(pad_connected("b", 11), 1);
    EXPECT_EQ(pad_connected("b", 11), 1) << "told twice about one pad";
    pad_disconnected(10);
    EXPECT_EQ(pad_connected("c", 12), 2) << "a new pad leaves the place of a pad that is away";
    EXPECT_EQ(pad_connected("a", 13), 0) << "back in its own place";
    EXPECT_EQ(pad_connected("d", 14), 3);
    EXPECT_EQ(pad_connected("e", 15), -1) << "four pads hold the places";
    pad_disconnected(11);
    EXPECT_EQ(pad_connected("e", 16), 1) << "with every place used, one left empty is taken";
    EXPECT_EQ(pad_connected("b", 17), -1);
}

TEST_F(Pads, InARoundEachPadSteersItsHumanCycleInCycleOrder) {
    struct Case {
        int instance;
        PadControl control;
        std::string key;
    };
    const Case cases[] = {
        // Pad 1 steers cycle 1, pad 2 skips the computer's cycle 2 for cycle 3.
        {1, PadControl::Left, "Q"},      {1, PadControl::LeftShoulder, "Q"},
        {1, PadControl::Right, "W"},     {1, PadControl::RightShoulder, "W"},
        {2, PadControl::Left, "="},      {2, PadControl::RightShoulder, "\\"},
        {3, PadControl::Left, kDown},    {3, PadControl::Right, kRight},
        {4, PadControl::Left, ""},       {4, PadControl::Back, "\x1b"},
        {1, PadControl::Back, "\x1b"},   {1, PadControl::Up, ""},
        {1, PadControl::Down, ""},       {1, PadControl::A, ""},
        {1, PadControl::B, ""},          {1, PadControl::Other, ""},
        {9, PadControl::Left, ""},
    };
    // Instances 1 to 4 land in places 0 to 3, so pad_cycle below takes one less than the instance
    // in the table. Its answer 0 for the fourth pad means no cycle: Left from that pad gives
    // nothing, yet its Back is still Esc. Instance 9 is never connected and must be ignored.
    for (int i = 1; i <= 4; ++i) pad_connected("pad " + std::to_string(i), i);
    start_test_round();
    EXPECT_EQ(pad_cycle(0), 1);
    EXPECT_EQ(pad_cycle(1), 3);
    EXPECT_EQ(pad_cycle(2), 4);
    EXPECT_EQ(pad_cycle(3), 0);
    for (const Case& c : cases) {
        pad_pressed(c.instance, c.control, 0);
        pad_released(c.instance, c.control);
        EXPECT_EQ(waiting_keys(), c.key) << "pad " << c.instance << " control " << int(c.control);
    }
}

TEST_F(Pads, OutsideARoundAPadIsTheArrowsEnterAndEsc) {
    struct Case {
        PadControl control;
        std::string key;
    };
    const Case cases[] = {
        {PadControl::Up, kUp},         {PadControl::Down, kDown},   {PadControl::Left, kLeft},
        {PadControl::Right, kRight},   {PadControl::A, "\r"},       {PadControl::Start, "\r"},
        {PadControl::B, "\x1b"},       {PadControl::Back, "\x1b"},  {PadControl::LeftShoulder, ""},
        {PadControl::RightShoulder, ""}, {PadControl::Other, ""},
    };
    pad_connected("pad", 7);
    for (const Case& c : cases) {
        pad_pressed(7, c.control, 0);
        pad_released(7, c.control);
        EXPECT_EQ(waiting_keys(), c.key) << "control " << int(c.control);
    }
    EXPECT_EQ(pad_cycle(0), 0);
}

// A push counts from 16384 on and ends at 8192 or less. In the first row -20000 gives Q, -12000
// and -9000 are still the same push, -5000 ends it and -17000 gives the second Q. The jump to
// 20000 gives W without a stop in the middle, and 9000 does not end that push.
TEST_F(Pads, TheStickTurnsOncePerPushWithHysteresis) {
    struct Case {
        std::vector<int> x;
        std::string keys;
    };
    const Case cases[] = {
        // Near the edge of the dead zone nothing chatters; back towards the
        // middle and out again is the next push; straight across is a push too.
        {{0, -10000, -20000, -12000, -30000, -9000, -20000, -5000, -17000, 20000, 9000, 20000, 0}, "Q|Q|W"},
        // Pushed from 16384 on, back from 8192 in, each way.
        {{-16384, -8193, -16384, -8192, -16383, -16384, 0, 16384, 8193, 16384, 8192, 16383, 16384, 0}, "Q|Q|W|W"},
    };
    pad_connected("pad", 1);
    start_test_round();
    for (const Case& c : cases) {
        for (int x : c.x) pad_axis_moved(1, PadAxis::LeftX, x, 0);
        // Vertical pushes are mixed in to show that they give no key in a round; the expected text
        // holds turns only.
        for (int y : {-30000, 0, 30000, 0}) pad_axis_moved(1, PadAxis::LeftY, y, 0);
        EXPECT_EQ(waiting_keys(), c.keys) << testing::PrintToString(c.x);
    }
    stop_steering();
    // The same vertical pushes give arrows once the round is over, negative being up. Each ends at
    // 0, so the next one counts as new.
    for (int y : {-30000, 0, 30000, 0}) pad_axis_moved(1, PadAxis::LeftY, y, 0);
    pad_axis_moved(1, PadAxis::LeftX, 20000, 0);
    EXPECT_EQ(waiting_keys(), kUp + "|" + kDown + "|" + kRight);
}

TEST_F(Pads, HeldDirectionsRepeatOutsideARoundOnly) {
    pad_connected("pad", 1);
    pad_pressed(1, PadControl::Down, 1000);
    for (std::uint64_t ms : {1000, 1499}) pad_repeat_due(ms);
    EXPECT_EQ(waiting_keys(), kDown) << "no repeat before the delay";
    // The first repeat comes 500 ms after the press and the others 40 ms apart. Of these ticks
    // 1500, 1540 and 1580 are due, while 1520 and 1579 come too early.
    for (std::uint64_t ms : {1500, 1520, 1540, 1579, 1580}) pad_repeat_due(ms);
    EXPECT_EQ(waiting_keys(), kDown + "|" + kDown + "|" + kDown);
    pad_repeat_due(9000);  // the program was busy for a while
    // After a late repeat the next one is counted from the late tick, not from the 1620 that was
    // missed, so nothing is due one millisecond later.
    pad_repeat_due(9001);
    EXPECT_EQ(waiting_keys(), kDown) << "a stall gives one repeat, not a burst";
    pad_released(1, PadControl::Down);
    pad_repeat_due(20000);
    EXPECT_EQ(waiting_keys(), "");

    // The stick repeats like the D-pad; a round stops it, and a direction
    // held into a round repeats neither there nor after it.
    pad_axis_moved(1, PadAxis::LeftY, -30000, 0);
    // The stick was pushed at time 0, so the delay itself is the first moment a repeat is due.
    pad_repeat_due(kPadRepeatDelayMs);
    EXPECT_EQ(waiting_keys(), kUp + "|" + kUp);
    start_test_round();
    // Left is not released before the round ends, and the stick is still up from before. Neither
    // may repeat at 4000, which leaves the single Q of the press.
    pad_pressed(1, PadControl::Left, 1000);
    for (std::uint64_t ms : {2000, 3000}) pad_repeat_due(ms);
    stop_steering();
    pad_repeat_due(4000);
    EXPECT_EQ(waiting_keys(), "Q");
}

TEST_F(Pads, TheTouchPadFollowsThePadRulesWithoutTakingAPlace) {
    // Down is due again at 1500, which gives its second arrow. It is released before 2000, so that
    // tick adds nothing between the arrow and the Esc.
    touch_pad_pressed(PadControl::Down, 1000);
    touch_pad_pressed(PadControl::A, 1000);
    pad_repeat_due(1500);
    touch_pad_released(PadControl::Down);
    pad_repeat_due(2000);
    touch_pad_pressed(PadControl::B, 2000);
    EXPECT_EQ(waiting_keys(), kDown + "|\r|" + kDown + "|\x1b") << "the arrows, Enter, Esc and the repeat";

    // A real pad that comes after it still takes the first place and steers cycle 1.
    EXPECT_EQ(pad_connected("pad", 1), 0);
    start_test_round();
    for (PadControl c : {PadControl::Left, PadControl::Right, PadControl::LeftShoulder, PadControl::A})
        touch_pad_pressed(c, 0);
    pad_pressed(1, PadControl::Left, 0);
    touch_pad_pressed(PadControl::Back, 0);
    EXPECT_EQ(waiting_keys(), "Q|\x1b") << "it turns no cycle; its Back is Esc";
    touch_pad_pressed(PadControl::Start, 0);
    EXPECT_TRUE(machine::input.held);
    // The press that ends the hold is used up by it, so no key is left waiting afterwards.
    touch_pad_pressed(PadControl::Up, 0);
    EXPECT_FALSE(machine::input.held) << "any of its buttons goes on";
    EXPECT_EQ(waiting_keys(), "");
}

TEST_F(Pads, PressesShareTheFifteenKeyTypeAhead) {
    pad_connected("pad", 1);
    for (int i = 0; i < 10; ++i) push_key("k");
    // Twenty keys are offered to one queue. Its size must stop at the capacity, and Enter at the
    // back shows that pad presses went in behind the ten typed keys.
    for (int i = 0; i < 10; ++i) pad_pressed(1, PadControl::A, 0);
    EXPECT_EQ(machine::keys.size(), kKeyQueueCapacity);
    EXPECT_EQ(machine::keys.back(), "\r");
}

TEST_F(Pads, APadUnpluggedInARoundGetsItsCycleBackOnReturn) {
    pad_connected("first", 1);
    pad_connected("second", 2);
    start_test_round();
    pad_disconnected(1);
    pad_pressed(1, PadControl::Left, 0);
    pad_pressed(2, PadControl::Left, 0);
    EXPECT_EQ(waiting_keys(), "=") << "the other pad keeps its cycle";
    // The name brings the pad back to place 0 under the new instance 3, and cycle 1 comes with the
    // place, in the middle of the round.
    EXPECT_EQ(pad_connected("first", 3), 0);
    pad_pressed(3, PadControl::Right, 0);
    EXPECT_EQ(waiting_keys(), "W");
}

}  // namespace
