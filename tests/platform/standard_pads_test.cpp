#include "input_fixture.h"
#include "platform/web/dom/standard_pads.h"

namespace {

class StandardPadsTest : public PlatformTest {
protected:
    StandardPads pads;
    // Bits of the standard mapping's buttons.
    static constexpr std::uint32_t kA = 1u << 0, kB = 1u << 1, kX = 1u << 2, kLb = 1u << 4, kRb = 1u << 5,
                                   kBack = 1u << 8, kStart = 1u << 9, kUpBit = 1u << 12, kDownBit = 1u << 13,
                                   kLeftBit = 1u << 14, kRightBit = 1u << 15, kHome = 1u << 16;

    void read(int index, std::string identity, std::uint32_t buttons = 0, double x = 0, double y = 0) {
        read_standard_pad(pads, index, {true, std::move(identity), buttons, x, y}, 0);
    }
    void gone(int index) { read_standard_pad(pads, index, {}, 0); }
    // One press and its release.
    void tap(int index, const std::string& identity, std::uint32_t buttons) {
        read(index, identity, buttons);
        read(index, identity);
    }
};

TEST_F(StandardPadsTest, TheStandardButtonsAreTheWindowsControls) {
    struct Case {
        std::uint32_t buttons;
        std::string outside, in_round;
    };
    const Case cases[] = {
        {kUpBit, kUp, ""},      {kDownBit, kDown, ""},   {kLeftBit, kLeft, "Q"}, {kRightBit, kRight, "W"},
        {kA, "\r", ""},         {kStart, "\r", ""},      {kB, "\x1b", ""},       {kBack, "\x1b", "\x1b"},
        {kLb, "", "Q"},         {kRb, "", "W"},          {kX, "", ""},           {kHome, "", ""},
    };
    read(0, "pad");
    for (const bool in_round : {false, true}) {
        if (in_round) start_test_round();
        for (const Case& c : cases) {
            tap(0, "pad", c.buttons);
            EXPECT_EQ(waiting_keys(), in_round ? c.in_round : c.outside) << "buttons " << c.buttons;
        }
    }
    // Held buttons are not pressed again by every poll; two at once are two presses.
    stop_steering();
    for (int poll = 0; poll < 3; ++poll) read(0, "pad", kA);
    read(0, "pad", kA | kDownBit);
    EXPECT_EQ(waiting_keys(), "\r|" + kDown);
}

TEST_F(StandardPadsTest, APadThatComesBackAtAnotherIndexSteersItsCycleAgain) {
    read(0, "first");
    read(1, "second");
    start_test_round();
    tap(1, "second", kLeftBit);
    EXPECT_EQ(waiting_keys(), "=") << "the second pad steers the second human cycle, cycle 3";
    gone(0);
    tap(0, "first", kLeftBit);  // shows again at its old index: it came back
    gone(0);
    read(2, "first");
    tap(2, "first", kRightBit);
    EXPECT_EQ(waiting_keys(), "Q|W");
    // Another pad at an index between two polls: the one before left.
    read(1, "third");
    tap(1, "third", kLeftBit);
    EXPECT_EQ(waiting_keys(), kDown) << "a new pad takes the next free place, cycle 4's";
}

TEST_F(StandardPadsTest, TheStickTurnsOncePerPushAndAButtonShownHeldIsAPress) {
    read(0, "pad");
    start_test_round();
    for (double x : {0.0, -0.3, -0.6, -0.4, -0.9, -0.2, -0.55, 0.0, 0.7, 1.0, 0.3, 0.0})
        read(0, "pad", 0, x, 0.1);
    EXPECT_EQ(waiting_keys(), "Q|Q|W");
    // A browser shows a pad only once a button was pressed: that press counts.
    read(1, "late", kRightBit);
    EXPECT_EQ(waiting_keys(), "\\");
}

}  // namespace
