// The Change Setup menu driven by keys: screen, key dispatch, hand-overs and
// the settings file.
#include <cstring>
#include <fstream>
#include <iterator>

#include "menu_test.h"
#include "setup/setup.h"
#include "state/settings_file.h"

namespace {

// Tests prepare game.settings or a settings file and then run setup_menu, or setup_key_loop alone
// when the drawing done on entry would hide what a key draws.
class SetupMenuTest : public MenuTest {
protected:
    static void set_values() {
        GameSettings& s = game.settings;
        // Cycles count from 1, so the first entry is only a filler that keeps index and cycle
        // number equal.
        const i16 modes[] = {0, 0, 1, 2, 1};
        std::copy(std::begin(modes), std::end(modes), s.cycle_mode);
        s.speed_delay = 100;
        s.round_count = 10;
        s.sound_on = 1;
        s.walls_on = 0;
        s.self_hit_on = 1;
        s.marker_on = 0;
        s.grid_on = 1;
    }

    // Binary mode keeps the \r\n line ends as they are in the file. A file that cannot be opened
    // gives an empty string.
    static std::string read_file(const char* name) {
        std::ifstream in(name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
};

TEST_F(SetupMenuTest, DrawsFrameLabelsAndValues) {
    set_values();
    run_until_idle(setup_menu, 5);

    const char* labels[] = {
        "Cycle 1 is :", "Cycle 2 is :", "Cycle 3 is :", "Cycle 4 is :",
        "Speed Delay :", "Rounds :", "Sound is :", "Walls are :", "SelfHit is :",
        "Cycle Location is :", "Grid is :", "Configure Colors", "Specify Race Track",
        "Save Config", "Load Config", "Quit Main Menu",
    };
    // The sixteen labels stand on rows 5 to 20 in this order, so a row number also names its entry
    // in the other tests.
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(headless::screen_text(5 + i, 7, static_cast<int>(std::strlen(labels[i]))), labels[i]);
        EXPECT_EQ(headless::text_color_at(5 + i, 7), 15);
    }

    // The texts include their trailing blanks, because a shorter value has to wipe out a longer
    // one printed before it.
    const struct {
        int row, column;
        const char* text;
        int color;
    } values[] = {
        {5, 20, "OFF  ", 17}, {6, 20, "HUMAN", 17}, {7, 20, "CPU  ", 17}, {8, 20, "HUMAN", 17},
        {9, 20, " 100    ", 18}, {10, 15, " 10 ", 18},
        {11, 18, "On ", 18}, {12, 19, "Off", 18}, {13, 20, "On ", 18}, {14, 27, "Off", 18},
        {15, 17, "On ", 18},
    };
    for (const auto& v : values) {
        EXPECT_EQ(headless::screen_text(v.row, v.column, static_cast<int>(std::strlen(v.text))), v.text)
            << "row " << v.row;
        // Numbers start with a blank, so the colour is taken from the first digit: column 21 for
        // the speed delay.
        const int glyph = v.text[0] == ' ' ? v.column + 1 : v.column;
        EXPECT_EQ(headless::text_color_at(v.row, glyph), v.color) << "row " << v.row;
    }

    EXPECT_EQ(headless::screen_text(5, 6, 1), ">");
    EXPECT_EQ(headless::text_color_at(5, 6), 16);

    // The yellow frame: 215 outside, 200 at its inner edge, clipped right and bottom.
    EXPECT_EQ(headless::pixel(0, 0), 215);
    EXPECT_EQ(headless::pixel(0, 150), 215);
    EXPECT_EQ(headless::pixel(15, 15), 200);
    EXPECT_EQ(headless::pixel(16, 16), 0);
    // Moving in from the right edge, the shade falls from 214 at 319 to 200 at 305, one per pixel.
    // The outermost shade, 215, would fall on column 320, just off the screen; the bottom edge
    // loses it the same way.
    EXPECT_EQ(headless::pixel(319, 100), 214);
    EXPECT_EQ(headless::pixel(160, 199), 214);
    EXPECT_EQ(headless::pixel(305, 100), 200);
    EXPECT_EQ(headless::pixel(304, 100), 0);
}

TEST_F(SetupMenuTest, CursorStandsOnTheRowItIsHandedAndStopsAtTheEnds) {
    const struct {
        int entry;
        std::string key;
        int expected;
    } cases[] = {
        {5, "", 5}, {16, "", 16}, {17, "", 17},
        {5, kUp, 5}, {20, kDown, 20}, {10, kUp, 9}, {10, kDown, 11},
        {10, "P", 10}, {10, "H", 10},  // letters are not arrows
    };
    for (const auto& c : cases) {
        // An empty key stands for no key at all, which checks that entry alone leaves the cursor
        // on the row it was given.
        if (c.key.empty()) {
            run_until_idle(setup_menu, c.entry);
        } else {
            run_until_idle(setup_menu, c.entry, {c.key});
        }
        SCOPED_TRACE(testing::Message() << "entered on " << c.entry);
        EXPECT_EQ(game.menu_row, c.expected);
        // Looking at all sixteen rows also catches a cursor mark left behind on the old row.
        for (int row = 5; row <= 20; ++row) {
            EXPECT_EQ(headless::screen_text(row, 6, 1), row == c.expected ? ">" : " ") << "row " << row;
        }
    }
}

TEST_F(SetupMenuTest, EnterRightAndLeftStepTheirOwnRow) {
    set_values();
    // Rounds: +10, +1, -1, -1; then speed delay: +1, +10, -10, -10.
    run_until_idle(setup_menu, 10, {kEnter, kRight, kLeft, kLeft, kUp, kEnter, kRight, kLeft, kLeft});
    // Rounds run 10, 20, 21, 20, 19 and the speed delay 100, 101, 111, 101, 91. Enter is the large
    // step for rounds but the small one for the speed delay, where right and left take the large
    // one.
    EXPECT_EQ(game.settings.round_count, 19);
    EXPECT_EQ(game.settings.speed_delay, 91);
    EXPECT_EQ(headless::screen_text(10, 15, 4), " 19 ");
    EXPECT_EQ(headless::screen_text(9, 20, 8), " 91     ");
}

TEST_F(SetupMenuTest, EnterFlipsCyclesAndTogglesSwitchesRowByRow) {
    GameSettings& s = game.settings;
    // From Human one Enter leads to Cpu, and all four cycles stay on throughout, so the rule that
    // keeps two cycles on does not come into play.
    for (int k = 1; k <= 4; ++k) s.cycle_mode[k] = Human;
    run_until_idle(setup_menu, 5, {kEnter, kDown, kEnter, kDown, kEnter, kDown, kEnter});
    for (int k = 1; k <= 4; ++k) EXPECT_EQ(s.cycle_mode[k], Cpu) << "cycle " << k;

    // The switches are not set in this test, so it relies on all five starting at 0; a switch that
    // started at 1 would end at 0.
    run_until_idle(setup_menu, 11, {kEnter, kDown, kEnter, kDown, kEnter, kDown, kEnter, kDown, kEnter});
    EXPECT_EQ(s.sound_on, 1);
    EXPECT_EQ(s.walls_on, 1);
    EXPECT_EQ(s.self_hit_on, 1);
    EXPECT_EQ(s.marker_on, 1);
    EXPECT_EQ(s.grid_on, 1);
}

TEST_F(SetupMenuTest, UnknownKeysChangeNothing) {
    set_values();
    const GameSettings before = game.settings;
    // Rows 9 and 10 are left out because left and right do change the values there.
    for (int row : {5, 11, 16, 17, 20}) {
        // "M" and "K" are the second bytes of the right and left arrows, and the last key is a
        // zero byte followed by Enter's code. Keys must be compared whole, not by one byte. The
        // explicit length is needed because a plain literal would end at the zero byte.
        run_until_idle(setup_menu, row, {kLeft, kRight, kEsc, "M", "K", "r", std::string("\0\r", 2)});
        EXPECT_EQ(game.menu_row, row);
        EXPECT_EQ(std::memcmp(&before, &game.settings, sizeof before), 0) << "row " << row;
    }
}

TEST_F(SetupMenuTest, HandsOverWithTheNextMenusRow) {
    // Each hand-over is tried twice, by Enter on its own row and by an arrow from a neighbour, so
    // that a move has been made before Enter. The expected row belongs to the next screen: 9 is
    // the first slot of the colour menu.
    const struct {
        int entry;
        std::vector<std::string> keys;
        Screen next;
        int row;
    } cases[] = {
        {20, {kEnter}, Screen::MainMenu, 19},
        {19, {kDown, kEnter}, Screen::MainMenu, 19},
        {16, {kEnter}, Screen::ColorMenu, 9},
        {15, {kDown, kEnter}, Screen::ColorMenu, 9},
        {17, {kEnter}, Screen::TrackMenu, 5},
        {18, {kUp, kEnter}, Screen::TrackMenu, 5},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run_screen(setup_menu, c.entry, c.keys), c.next) << "entered on " << c.entry;
        EXPECT_EQ(game.menu_row, c.row) << "entered on " << c.entry;
        // The next screen picks up the move as well as the row, so a leftover one would shift its
        // cursor on arrival.
        EXPECT_EQ(game.menu_move, 0) << "entered on " << c.entry;
    }
}

TEST_F(SetupMenuTest, ComingBackFromColourAndTrackMenusRedrawsWithTheCursorOnTheirEntry) {
    // The colour menu is entered on row 9, so eight downs reach its quit row, 17.
    const std::vector<std::string> down8(8, kDown);
    std::vector<std::string> to_quit = down8;
    to_quit.push_back(kEnter);
    struct Case {
        int row;
        Screen sub;
        Screen (*menu)();
        std::vector<std::string> keys;
    };
    // The track menu is entered on row 5 and takes twelve downs to its quit entry.
    std::vector<std::string> track_quit(12, kDown);
    track_quit.push_back(kEnter);
    const Case cases[] = {{16, Screen::ColorMenu, color_menu, to_quit},
                          {17, Screen::TrackMenu, track_menu, track_quit}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << c.row);
        // Enter makes setup_menu itself set the row and move for the sub-menu; the lines after it
        // make sense only if the right sub-menu was named.
        ASSERT_EQ(run_screen(setup_menu, c.row, {kEnter}), c.sub);
        // Each screen starts from the row and move the one before left.
        push_keys(c.keys);
        // Called directly because run_screen would overwrite the row and move that are under test.
        // The time limit set by the run_screen call above still holds here.
        ASSERT_EQ(c.menu(), Screen::SetupMenu);
        // No keys are left for the final setup_menu, so it must draw, wait and run into this new
        // limit.
        headless::set_time_limit(headless::now() + 2000 * kPassCost);
        EXPECT_THROW(setup_menu(), headless::TimeLimitReached);
        // The sub-menu had the screen in between, so the cursor, a label and the frame together
        // show a full redraw.
        EXPECT_EQ(headless::screen_text(c.row, 6, 1), ">");
        EXPECT_EQ(headless::screen_text(5, 7, 12), "Cycle 1 is :");
        EXPECT_EQ(headless::pixel(0, 0), 215);
    }
}

TEST_F(SetupMenuTest, SaveConfigWritesTheFileAndLeavesTheScreen) {
    GameSettings& s = game.settings;
    // Mode -3, grid 2 and the red value -7 lie outside the normal ranges and must reach the file
    // unchanged, without being clamped.
    const i16 modes[] = {0, 1, 2, 0, -3};
    std::copy(std::begin(modes), std::end(modes), s.cycle_mode);
    s.speed_delay = 100;
    s.round_count = 10;
    s.sound_on = 1;
    s.self_hit_on = 1;
    s.grid_on = 2;
    for (int k = 1; k <= 8; ++k) {
        s.slot_red[k] = static_cast<i16>(k);
        s.slot_green[k] = static_cast<i16>(2 * k);
        s.slot_blue[k] = static_cast<i16>(63 - k);
    }
    s.slot_red[8] = -7;
    // Tracks also count from 1; the twelve real entries are written as two lines of six.
    const i16 tracks[] = {0, 1, 0, 1, 0, 1, 0, 1, 1, 1, 1, 0, 0};
    std::copy(std::begin(tracks), std::end(tracks), s.track_enabled);

    // This run draws the complete menu with the cursor on Save Config, giving the picture to
    // compare with.
    run_until_idle(setup_menu, 18);
    std::vector<int> before;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) before.push_back(headless::pixel(x, y));

    // The key loop runs without the drawing setup_menu does on entry, so a pixel that differs
    // afterwards was changed by the save.
    run_until_idle(setup_key_loop, 18, {kEnter});
    // The lines hold the four modes, then speed delay, rounds and the five switches in row order,
    // then red, green and blue for each slot, then the tracks. Slot 1 gives 1, 2 and 63 - 1 = 62.
    EXPECT_EQ(read_file(kSettingsFileName),
              "1,2,0,-3\r\n100,10,1,0,1,0,2\r\n"
              "1,2,62\r\n2,4,61\r\n3,6,60\r\n4,8,59\r\n5,10,58\r\n6,12,57\r\n7,14,56\r\n-7,16,55\r\n"
              "1,0,1,0,1,0\r\n1,1,1,1,0,0\r\n");
    std::vector<int> after;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) after.push_back(headless::pixel(x, y));
    EXPECT_TRUE(before == after) << "saving drew on the screen";
}

TEST_F(SetupMenuTest, LoadConfigShowsTheFilesValuesAgain) {
    {
        // The inner block closes the stream, so the whole file is written before the menu loads
        // it.
        std::ofstream out(kSettingsFileName, std::ios::binary);
        out << "2,5,1,0\r\n250,7,0,1,2,1,0\r\n";
        for (int k = 1; k <= 8; ++k) out << "10,20,30\r\n";
        out << "1,1,1,1,1,1\r\n0,0,0,0,0,0\r\n";
    }
    // These values differ from the file's in most rows, so the texts checked below must come from
    // the load: cycle 2 shows HUMAN first and then has to go blank for mode 5.
    set_values();
    run_until_idle(setup_menu, 18, {kDown, kEnter});

    // This is a reference, so the check after the second run sees the new mode.
    const GameSettings& s = game.settings;
    EXPECT_EQ(s.cycle_mode[1], 2);
    EXPECT_EQ(s.cycle_mode[2], 5);
    EXPECT_EQ(s.speed_delay, 250);
    EXPECT_EQ(s.self_hit_on, 2);
    EXPECT_EQ(s.slot_blue[8], 30);
    EXPECT_EQ(s.track_enabled[6], 1);
    EXPECT_EQ(s.track_enabled[7], 0);

    // Values out of range show nothing, even where a valid text stood before.
    const struct {
        int row, column;
        const char* text;
    } shown[] = {
        {5, 20, "CPU  "}, {6, 20, "     "}, {7, 20, "HUMAN"}, {8, 20, "OFF  "},
        {9, 20, " 250    "}, {10, 15, " 7  "},
        {11, 18, "Off"}, {12, 19, "On "}, {13, 20, "   "}, {14, 27, "On "}, {15, 17, "Off"},
    };
    for (const auto& v : shown) {
        EXPECT_EQ(headless::screen_text(v.row, v.column, static_cast<int>(std::strlen(v.text))), v.text)
            << "row " << v.row;
    }
    EXPECT_EQ(game.menu_row, 19);
    EXPECT_EQ(headless::screen_text(19, 6, 1), ">");
    EXPECT_EQ(headless::screen_text(18, 6, 1), " ");

    // An out-of-range value follows the usual rule when changed: 5 becomes Off.
    run_until_idle(setup_menu, 6, {kEnter});
    // Cycles 1 and 3 are on, so cycle 2 may go off. With only one other cycle on, 5 would become
    // Human instead.
    EXPECT_EQ(s.cycle_mode[2], Off);
    EXPECT_EQ(headless::screen_text(6, 20, 5), "OFF  ");
}

TEST_F(SetupMenuTest, LoadConfigReprintsOnlyTheValues) {
    {
        std::ofstream out(kSettingsFileName, std::ios::binary);
        out << "1,2,0,0\r\n100,10,1,1,1,1,1\r\n";
        for (int k = 1; k <= 8; ++k) out << "1,1,1\r\n";
        out << "1,1,1,1,1,1\r\n1,1,1,1,1,1\r\n";
    }
    // On a blank screen the loop alone: whatever appears was drawn by the load.
    run_until_idle(setup_key_loop, 19, {kEnter});
    EXPECT_EQ(headless::screen_text(5, 20, 5), "HUMAN");
    EXPECT_EQ(headless::screen_text(19, 6, 1), ">");
    // Labels and frame are drawn by setup_menu on entry, not by loading, so their places must
    // still be blank.
    EXPECT_EQ(headless::screen_text(5, 7, 12), std::string(12, ' '));
    EXPECT_EQ(headless::screen_text(19, 7, 11), std::string(11, ' '));
    EXPECT_EQ(headless::pixel(0, 0), 0);
    EXPECT_EQ(headless::pixel(15, 100), 0);
}

TEST_F(SetupMenuTest, LoadConfigWithoutAFileIsFatal) {
    try {
        // The scratch folder is new and holds no settings file. run_until_idle catches only
        // TimeLimitReached, so the ProgramEnd thrown by the load passes through to the handler
        // below; merely idling would reach the failure line.
        run_until_idle(setup_menu, 19, {kEnter});
        ADD_FAILURE() << "no fatal report";
    } catch (const headless::ProgramEnd& end) {
        EXPECT_NE(end.status, 0);
    }
    EXPECT_NE(headless::fatal_text().find("File not found"), std::string::npos) << headless::fatal_text();
}

}  // namespace
