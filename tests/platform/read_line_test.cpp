/*
 * Checks read_line by queuing the keys beforehand, then comparing the returned string with what
 * stands on the text screen. Keys are scheduled at rising game times, so they arrive while
 * read_line is waiting. A line is finished by an Enter among the keys; the caret test sends none
 * and leaves by the time limit.
 */
#include "platform_fixture.h"

namespace {

class ReadLineTest : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        set_display_mode(DisplayMode::Graphics320);
    }
    // Time of the last key scheduled. It carries over between calls, so a second type() continues
    // after the first.
    GameTime typed_until = 0;
    // One key every ten polls: more than the buffer could hold at once.
    void type(std::string_view keys) {
        for (char c : keys) headless::schedule_key(typed_until += 10 * kPassCost, std::string(1, c));
    }
};

}  // namespace

TEST_F(ReadLineTest, EchoesBackspacesAndEndsAtEnter) {
    set_text_color(17);
    set_text_position(5, 10);
    type("Alx\bice, Jr");
    // The explicit length keeps the leading zero byte; from a plain literal the string would come
    // out empty.
    headless::schedule_key(typed_until += kPassCost, std::string("\0H", 2));  // ignored
    type("\t\x1b\r");
    EXPECT_EQ(read_line(), "Alice, Jr");
    // The nine letters fill columns 10 to 18, and the tenth cell read here is column 19.
    EXPECT_EQ(headless::screen_text(5, 10, 10), "Alice, Jr ");  // caret erased
    EXPECT_EQ(headless::text_color_at(5, 10), 17);
    EXPECT_EQ(machine::screen.text_row, 6);
    EXPECT_EQ(machine::screen.text_column, 1);
}

TEST_F(ReadLineTest, ShowsACaretWhileTyping) {
    set_text_position(3, 1);
    headless::push_text("ab\b");
    headless::set_time_limit(kUnitsPerSecond);
    EXPECT_THROW(read_line(), headless::TimeLimitReached);
    EXPECT_EQ(headless::screen_text(3, 1, 3), "a_ ");
}

TEST_F(ReadLineTest, BackspaceOnAnEmptyLineChangesNothing) {
    set_text_position(2, 5);
    type("\b\b\r");
    EXPECT_EQ(read_line(), "");
    EXPECT_EQ(headless::screen_text(2, 1, 8), "        ");
}

TEST_F(ReadLineTest, LongLineStaysOnItsRow) {
    set_text_position(24, 30);
    // From column 30 to 40 there are 11 cells, so 11 of the 60 letters are kept. The rows above
    // and below must stay blank, which rules out wrapping and scrolling.
    type(std::string(60, 'x') + "\r");
    EXPECT_EQ(read_line(), std::string(11, 'x'));
    EXPECT_EQ(headless::screen_text(24, 30, 11), std::string(11, 'x'));
    EXPECT_EQ(headless::screen_text(25, 1, 40), std::string(40, ' '));
    EXPECT_EQ(headless::screen_text(23, 1, 40), std::string(40, ' '));
}
