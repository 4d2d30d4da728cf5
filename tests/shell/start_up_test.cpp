/*
 * Runs start_up on the headless machine, from the settings load through the intro to the main menu
 * and, in one test, through a whole match. Since start_up does not return while the menu waits,
 * the tests end it with a limit of game time and then examine the screen, the palette and the
 * global game state. Keys are either pushed beforehand or scheduled at moments of game time, and
 * both they and the limit must be set before the call.
 */
#include <string>

#include "platform/headless/headless.h"
#include "platform/input/input.h"
#include "platform/machine/game_time.h"
#include "platform/screen/screen.h"
#include "shell/shell.h"
#include "state/state.h"
#include "temp_folder.h"

namespace {

const std::string kFile =
    "1,2,2,0\r\n100,5,1,0,1,1,1\r\n63,20,0\r\n0,63,20\r\n20,30,63\r\n63,63,0\r\n"
    "0,0,12\r\n40,40,40\r\n0,40,63\r\n63,63,63\r\n1,1,1,1,1,1\r\n1,1,1,1,1,1\r\n";

}  // namespace

using StartUpTest = TempFolderTest;

TEST_F(StartUpTest, MissingSettingsStopBeforeAnythingIsShown) {
    try {
        start_up();
        ADD_FAILURE() << "start_up returned";
    } catch (const headless::ProgramEnd& end) {
        EXPECT_NE(end.status, 0);
    }
    EXPECT_NE(headless::fatal_text().find("File not found"), std::string::npos);
    EXPECT_EQ(machine::screen.mode, DisplayMode::Text80);
    EXPECT_TRUE(headless::palette_log().empty());
    EXPECT_TRUE(headless::tone_log().empty());
}

TEST_F(StartUpTest, ReachesTheMainMenuOnStartGameWithTypedKeysDiscarded) {
    write_file(kFile);
    // Keys hammered before the menu appears.
    const std::string down("\0P", 2);
    // If these keys were kept, the menu would move its cursor or act on Enter, and the checks of
    // row 18 below would fail.
    for (int i = 0; i < 10; ++i) headless::push_key(down);
    headless::push_key("\r");
    headless::set_time_limit(120 * kUnitsPerSecond);

    EXPECT_THROW(start_up(), headless::TimeLimitReached);

    EXPECT_EQ(game.settings.cycle_mode[3], 2);
    EXPECT_EQ(game.settings.speed_delay, 100);
    EXPECT_EQ(machine::screen.mode, DisplayMode::Graphics320);
    EXPECT_EQ(headless::screen_text(18, 7, 10), "Start Game");
    EXPECT_EQ(headless::screen_text(18, 6, 1), ">");
    for (int row = 19; row <= 21; ++row) EXPECT_EQ(headless::screen_text(row, 6, 1), " ") << row;
    EXPECT_EQ(game.menu_row, 18);
    // This colour does not occur in kFile, so it must come from the game itself.
    EXPECT_EQ(headless::palette(15), (Rgb6{30, 0, 50})) << "the palette plan is set";
    EXPECT_EQ(headless::palette(1), (Rgb6{63, 20, 0})) << "slot colours from the file";
}

// A hand-edited file with values no menu would write loads as it stands, and
// the game still runs: a whole match of such cycles and back to the menu.
TEST_F(StartUpTest, HandEditedValuesOutOfRangeStillPlayAMatch) {
    write_file(
        "-1,3,2,2\r\n0,2,2,2,2,2,2\r\n64,-5,63\r\n0,64,0\r\n-5,-5,-5\r\n63,63,0\r\n"
        "0,0,12\r\n40,40,40\r\n0,40,63\r\n63,63,63\r\n-1,-1,-1,-1,-1,-1\r\n2,2,2,2,2,2\r\n");
    headless::schedule_key(10 * kUnitsPerSecond, "\r");  // Start Game, after the intro
    // A key every second gets past whatever waits for one during the match and after it.
    for (int s = 11; s < 100; ++s) headless::schedule_key(s * kUnitsPerSecond, " ");
    headless::set_time_limit(100 * kUnitsPerSecond);

    EXPECT_THROW(start_up(), headless::TimeLimitReached);

    EXPECT_EQ(game.settings.cycle_mode[1], -1) << "loaded as it stands";
    EXPECT_EQ(game.settings.slot_green[1], -5);
    // The file's second line sets a speed delay of 0 and two rounds.
    EXPECT_EQ(game.rounds_left, 0) << "both rounds played";
    EXPECT_GT(game.cycle_score[2] + game.cycle_score[3] + game.cycle_score[4], 0) << "with crashes";
    EXPECT_EQ(game.cycle_score[1], 0) << "a cycle of mode -1 never plays";
    EXPECT_EQ(game.menu_row, 18);
    EXPECT_EQ(headless::screen_text(18, 6, 11), ">Start Game");
    // Slot 1 is 64,-5,63 in the file: 64 & 63 is 0 and -5 & 63 is 59, while the settings keep the
    // full numbers.
    EXPECT_EQ(headless::palette(1), (Rgb6{0, 59, 63})) << "components keep their low six bits";
}
