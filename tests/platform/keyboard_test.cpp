/*
 * Pins down the type-ahead buffer and its tie to game time: keys are pushed at once or scheduled,
 * poll_key takes one out, and every poll moves the clock on by kPassCost, which is what brings
 * scheduled keys in and trips the time limit.
 */
#include "platform/input/input.h"
#include "platform/machine/backend.h"
#include "platform/machine/game_time.h"
#include "platform_fixture.h"

using KeyboardTest = PlatformTest;

TEST_F(KeyboardTest, HoldsFifteenKeysAndDropsTheSixteenth) {
    for (char c = 'a'; c < 'a' + 16; ++c) headless::push_key(std::string(1, c));
    std::string got;
    for (std::string k = poll_key(); !k.empty(); k = poll_key()) got += k;
    EXPECT_EQ(got, "abcdefghijklmno");
}

// "late" is scheduled first but comes last. Of the 20 keys due at 100, A to O fill the 15 places
// and P to T are lost.
TEST_F(KeyboardTest, ScheduledKeysArriveInTimeOrderWithinTheLimit) {
    headless::schedule_key(100000, "late");
    for (int i = 0; i < 20; ++i) headless::schedule_key(100, std::string(1, static_cast<char>('A' + i)));
    EXPECT_EQ(poll_key(), "");  // at 91 nothing is due yet
    std::string got;
    while (headless::now() <= 100000) got += poll_key();
    EXPECT_EQ(got, "ABCDEFGHIJKLMNOlate");  // the rest of the burst found a full buffer
}

TEST_F(KeyboardTest, EveryPollCostsOnePassKeyOrNot) {
    // The length is given because the key starts with a zero byte, which would otherwise end the
    // string.
    headless::push_key(std::string("\0H", 2));
    EXPECT_EQ(poll_key(), std::string("\0H", 2));
    EXPECT_EQ(headless::now(), kPassCost);
    EXPECT_EQ(poll_key(), "");
    EXPECT_EQ(headless::now(), 2 * kPassCost);
}

TEST_F(KeyboardTest, FlushEmptiesTheBufferInThirtyPolls) {
    headless::push_text("0123456789abcde");
    flush_keys();
    EXPECT_EQ(headless::now(), 30 * kPassCost);
    EXPECT_TRUE(machine::keys.empty());
}

TEST_F(KeyboardTest, TimeLimitStopsAStuckLoop) {
    headless::set_time_limit(10 * kPassCost);
    auto stuck = [] { for (;;) poll_key(); };
    EXPECT_THROW(stuck(), headless::TimeLimitReached);
    EXPECT_GT(headless::now(), 10 * kPassCost);
}
