/*
 * Checks the colour table of the 320-pixel mode: its defaults, the masking of components to six
 * bits, the bookkeeping of writes and the widening to eight bits. The tests set the mode first,
 * since that loads the table, then write entries and read them back through headless::palette or
 * the machine's screen state. Version and log size are compared with values taken after the mode
 * switch, because the switch may move them too.
 */
#include <climits>

#include "platform/screen/screen.h"
#include "platform_fixture.h"

using PaletteTest = PlatformTest;

namespace {

// Red is in the lowest byte, so packed(10, 20, 30) is 1971210. Nothing is masked here, which lets
// components above 63 reach the code under test.
std::int32_t packed(int r, int g, int b) { return r + 256 * g + 65536 * b; }

}  // namespace

TEST_F(PaletteTest, ModeSwitchLoadsTheStandardColours) {
    set_display_mode(DisplayMode::Graphics320);
    set_palette_entry(1, packed(10, 20, 30));
    set_palette_entry(200, packed(1, 1, 1));
    // Switching to the mode that is already set must still reload the table, or entries 1 and 200
    // would keep the colours written above.
    set_display_mode(DisplayMode::Graphics320);
    struct Case { int index; Rgb6 rgb; };
    const Case cases[] = {
        {0, {0, 0, 0}},      {1, {0, 0, 42}},     {6, {42, 21, 0}},    {7, {42, 42, 42}},
        {8, {21, 21, 21}},   {14, {63, 63, 21}},  {15, {63, 63, 63}},  {16, {0, 0, 0}},
        {23, {24, 24, 24}},  {31, {63, 63, 63}},  {32, {0, 0, 63}},    {40, {63, 0, 0}},
        {44, {63, 63, 0}},   {48, {0, 63, 0}},    {55, {0, 16, 63}},   {56, {31, 31, 63}},
        {80, {45, 45, 63}},  {104, {0, 0, 28}},   {176, {0, 0, 16}},   {200, {8, 8, 16}},
        {247, {11, 12, 16}}, {248, {0, 0, 0}},    {255, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        const Rgb6 got = headless::palette(c.index);
        EXPECT_TRUE(got == c.rgb) << "entry " << c.index << " is " << int(got.r) << "," << int(got.g) << ","
                                  << int(got.b);
    }
}

TEST_F(PaletteTest, EntryKeepsTheLowSixBitsOfEachComponent) {
    set_display_mode(DisplayMode::Graphics320);
    struct Case { std::int32_t in; Rgb6 rgb; };
    // Only the low six bits of each byte count: 64 becomes 0, 65 becomes 1 and 127 becomes 63.
    // With -1 all bits are set, which gives white, and in 0x7F000000 only the unused top byte is
    // set, which gives black.
    const Case cases[] = {
        {packed(1, 2, 3), {1, 2, 3}},
        {packed(63, 0, 63), {63, 0, 63}},
        {0xFFFFFF, {63, 63, 63}},
        {packed(64, 65, 127), {0, 1, 63}},
        {-1, {63, 63, 63}},
        {0x7F000000, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        set_palette_entry(100, c.in);
        EXPECT_TRUE(headless::palette(100) == c.rgb) << "packed " << c.in;
    }
    EXPECT_EQ(pack_color(64, 65, 127), packed(0, 1, 63));
    EXPECT_EQ(pack_color(63, 62, 61), packed(63, 62, 61));
}

TEST_F(PaletteTest, EveryWriteIsLoggedButOnlyChangesCount) {
    set_display_mode(DisplayMode::Graphics320);
    const auto version = machine::screen.palette_version;
    const auto logged = headless::palette_log().size();
    set_palette_entry(5, packed(0, 42, 42));  // 5 is magenta by default
    set_palette_entry(5, packed(0, 42, 42));
    set_palette_entry(7, packed(42, 42, 42));  // already so
    // Three writes reach the log, but only the first alters a colour, so the version moves by one.
    EXPECT_EQ(machine::screen.palette_version, version + 1);
    ASSERT_EQ(headless::palette_log().size(), logged + 3);
    EXPECT_EQ(headless::palette_log().back().index, 7);
}

TEST_F(PaletteTest, IndexOutsideTheTableIsIgnored) {
    set_display_mode(DisplayMode::Graphics320);
    const auto before = machine::screen.palette;
    const auto logged = headless::palette_log().size();
    for (int index : {-1, 256, 1000, INT_MIN, INT_MAX}) set_palette_entry(index, packed(9, 9, 9));
    EXPECT_TRUE(machine::screen.palette == before);
    EXPECT_EQ(headless::palette_log().size(), logged);
}

TEST(Rgb6ToRgb8, WidensSoSixtyThreeIsFullBrightness) {
    // 63 must become 255, where a plain shift by two bits would stop at 252. In the same way 32
    // becomes 130, 16 becomes 65 and 42 becomes 170.
    EXPECT_EQ(rgb6_to_rgb8({63, 0, 32}), 0xFF0082u);
    EXPECT_EQ(rgb6_to_rgb8({1, 16, 42}), 0x0441AAu);
}
