/*
 * Checks how text reaches the screen and where the text position stands afterwards. The tests
 * print through the platform calls, then read the picture back as pixels, characters and colours,
 * and compare the shared machine::screen position with the row and column expected. Rows and
 * columns count from 1. Most of this runs on the 40 by 25 grid of the 320 mode; the last test
 * covers the 80 by 30 grid of the 640 mode.
 */
#include <climits>
#include <string>

#include "platform/screen/font.h"
#include "platform/screen/screen.h"
#include "platform_fixture.h"
#include "screen_probe.h"

namespace {

class TextTest : public PlatformTest {
protected:
    void SetUp() override {
        // The base set-up comes first, so the mode chosen here is the one the test starts in.
        PlatformTest::SetUp();
        set_display_mode(DisplayMode::Graphics320);
    }
};

void expect_position(int row, int column) {
    EXPECT_EQ(machine::screen.text_row, row);
    EXPECT_EQ(machine::screen.text_column, column);
}

}  // namespace

TEST_F(TextTest, CharactersFillTheirWholeCell) {
    fill_box(0, 0, 319, 199, 9);
    set_text_color(14);
    set_text_position(2, 3);
    print_text("A ", LineEnd::No);
    // Row 2 covers y 8 to 15; column 3 covers x 16 to 23 and the blank in column 4 covers 24 to
    // 31. On a ground of 9, a pixel left unpainted would show up as neither 14 nor 0.
    for (int y = 8; y < 16; ++y)
        for (int x = 16; x < 32; ++x) {
            const int p = headless::pixel(x, y);
            ASSERT_TRUE(p == 14 || p == 0) << x << "," << y;
            if (x >= 24) {
                ASSERT_EQ(p, 0) << "the blank erases its cell";
            }
        }
    EXPECT_EQ(headless::pixel(15, 8), 9);
    EXPECT_EQ(headless::pixel(32, 8), 9);
    EXPECT_EQ(headless::screen_text(2, 3, 2), "A ");
    EXPECT_EQ(headless::text_color_at(2, 3), 14);
    EXPECT_EQ(headless::text_color_at(2, 4), 0);
    EXPECT_EQ(headless::text_color_at(2, 5), -1) << "a cell of colour 9 is not text";
    expect_position(2, 5);
}

TEST_F(TextTest, EveryDrawnGlyphReadsBackAsItself) {
    std::string all;
    for (int c = 32; c < 127; ++c) all += static_cast<char>(c);
    all += '\x10';
    all += '\x19';
    set_text_position(1, 1);
    print_text(all, LineEnd::No);
    std::string back;
    // Index 40 reads row 2, column 1. The 95 ASCII characters and two extra ones end in row 3, so
    // row 5 is still free for the blanks below.
    for (int i = 0; i < static_cast<int>(all.size()); ++i) back += headless::screen_text(1 + i / 40, 1 + i % 40, 1);
    EXPECT_EQ(back, all);
    for (unsigned char c : {16, 25, 33, 65, 126}) {
        const std::uint8_t* g = glyph_rows(c);
        int ink = 0;
        for (int r = 0; r < kGlyphRows; ++r) ink += g[r] != 0;
        EXPECT_GT(ink, 0) << int(c);
    }
    set_text_position(5, 1);
    print_text("\x01\xFE", LineEnd::No);  // not drawn: blank
    EXPECT_EQ(headless::screen_text(5, 1, 2), "  ");
}

TEST_F(TextTest, PositionWrapsAndLineEndsStartTheNextRow) {
    set_text_position(1, 39);
    print_text("ABC", LineEnd::No);
    EXPECT_EQ(headless::screen_text(1, 39, 2), "AB");
    EXPECT_EQ(headless::screen_text(2, 1, 1), "C");
    expect_position(2, 2);
    print_text("D", LineEnd::Yes);
    expect_position(3, 1);
    print_text("", LineEnd::Yes);
    expect_position(4, 1);

    print_text("Round", LineEnd::No);
    // The number brings its own blanks, one in the sign's place and one after it, so neither text
    // around it needs any.
    print_number(1, LineEnd::No);
    print_text("of", LineEnd::No);
    EXPECT_EQ(headless::screen_text(4, 1, 10), "Round 1 of");
}

TEST_F(TextTest, LastRowNeverScrollsOrOverflows) {
    set_text_position(25, 40);
    print_text("XY", LineEnd::Yes);
    EXPECT_EQ(headless::screen_text(25, 40, 1), "X");
    EXPECT_EQ(headless::screen_text(25, 1, 1), "Y");
    expect_position(25, 1);
    // 500 characters are more than twelve full rows. They keep overwriting row 25, and the blank
    // in row 24 shows that nothing moved up.
    print_text(std::string(500, 'Z'), LineEnd::Yes);
    expect_position(25, 1);
    EXPECT_EQ(headless::screen_text(24, 1, 1), " ");

    struct Case { int row, column, want_row, want_column; };
    // Positions are clamped to rows 1 to 25 and columns 1 to 40, up to the limits of int.
    const Case cases[] = {{0, 0, 1, 1}, {-5, 99, 1, 40}, {99, 20, 25, 20}, {INT_MIN, INT_MAX, 1, 40}};
    for (const Case& c : cases) {
        set_text_position(c.row, c.column);
        expect_position(c.want_row, c.want_column);
    }
}

TEST_F(TextTest, NumbersHaveASignPlaceAndATrailingBlank) {
    struct Case { long value; const char* text; };
    const Case cases[] = {
        {5, " 5 "}, {-5, "-5 "}, {0, " 0 "}, {32767, " 32767 "}, {-32768, "-32768 "},
        {LONG_MIN, "-9223372036854775808 "},
    };
    for (const Case& c : cases) {
        // Clearing also takes the position back to row 1, column 1, which the reads below rely on.
        // There " 5 " fills three cells and leaves the position at column 4.
        clear_screen();
        print_number(c.value, LineEnd::No);
        const int n = static_cast<int>(std::string(c.text).size());
        EXPECT_EQ(headless::screen_text(1, 1, n), c.text);
        expect_position(1, n + 1);
    }
    print_number(7, LineEnd::Yes);
    expect_position(2, 1);
}

TEST_F(TextTest, TextIgnoresTheView) {
    // If text followed the view's origin or its clipping, the H would miss the cell at the
    // screen's top left corner.
    set_view(100, 100, 150, 150, ViewOrigin::Relative);
    set_text_color(3);
    print_text("H", LineEnd::No);
    EXPECT_EQ(headless::screen_text(1, 1, 1), "H");
    EXPECT_EQ(headless::text_color_at(1, 1), 3);
}

// Uses the plain fixture because it sets its own mode. Column 80 starts at 79 * 8 = 632 and row 30
// at 29 * 16 = 464, the bounds checked below.
TEST_F(PlatformTest, LargeScreenCellsAreEightBySixteen) {
    set_display_mode(DisplayMode::Graphics640);
    set_text_color(12);
    set_text_position(30, 80);
    print_text("A", LineEnd::No);
    const Extent e = extent_of(12);
    EXPECT_GE(e.left, 632);
    EXPECT_GE(e.top, 464);
    for (int y = 464; y < 480; y += 2)
        for (int x = 632; x < 640; ++x) ASSERT_EQ(headless::pixel(x, y), headless::pixel(x, y + 1)) << "rows doubled";
    EXPECT_EQ(headless::screen_text(30, 80, 1), "A");
    expect_position(30, 1);

    set_text_position(99, 99);
    expect_position(30, 80);
}
