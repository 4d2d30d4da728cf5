/*
 * Checks the palette that set_up_palette lays over the standard one: the ends of its colour ramps
 * and single entries have given values, and the entries between its ranges stay as they were. Both
 * tests read the colours back from the headless machine.
 */
#include <array>

#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "platform/screen/screen.h"
#include "shell/shell.h"
#include "support/fixture.h"

namespace {

// These ranges have to match what set_up_palette writes; an entry missing here would be compared
// with its standard colour.
bool in_plan(int i) {
    return (i >= 15 && i <= 21) || (i >= 30 && i <= 45) || (i >= 50 && i <= 80) ||
           (i >= 100 && i <= 163) || (i >= 199 && i <= 215);
}

}  // namespace

using PalettePlanTest = HeadlessTest;

TEST_F(PalettePlanTest, BoundaryEntries) {
    set_display_mode(DisplayMode::Graphics320);
    set_up_palette();

    // Several ramps rise by 4 per entry. Red stops at 63, where green takes over: entry 65 is (60,
    // 0, 0), 66 is (63, 4, 0), and 80 has green 15 * 4 = 60.
    struct {
        int index;
        Rgb6 color;
    } const cases[] = {
        {15, {30, 0, 50}},  {16, {60, 0, 40}}, {17, {0, 0, 63}},   {18, {63, 0, 0}},
        {19, {0, 63, 0}},   {20, {17, 17, 17}}, {21, {0, 0, 20}},  {30, {0, 0, 0}},
        {31, {0, 0, 4}},    {45, {0, 0, 60}},  {50, {0, 0, 0}},    {64, {56, 0, 0}},
        {65, {60, 0, 0}},   {66, {63, 4, 0}},  {80, {63, 60, 0}},  {100, {0, 0, 0}},
        {101, {1, 1, 1}},   {163, {63, 63, 63}}, {199, {0, 0, 5}}, {200, {0, 0, 0}},
        {201, {4, 4, 0}},   {215, {60, 60, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(headless::palette(c.index), c.color);
    }
}

TEST_F(PalettePlanTest, EntriesOutsideThePlanKeepTheStandardColours) {
    std::array<Rgb6, 256> standard{};
    load_default_palette(standard);
    set_display_mode(DisplayMode::Graphics320);
    set_up_palette();
    for (int i = 0; i < 256; ++i) {
        if (in_plan(i)) continue;
        SCOPED_TRACE(i);
        EXPECT_EQ(headless::palette(i), standard[i]);
    }
    EXPECT_NE(headless::palette(1), Rgb6{}) << "the standard palette is not all black";
}
