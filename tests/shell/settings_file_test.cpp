/*
 * Checks how the settings file is read and written: the order of its 47 numbers, the layouts a
 * load accepts, the inputs that stop the program and what a save leaves on disk. Load tests mostly
 * build bytes with file_of, write them to the fixture's temporary folder, call load_settings and
 * compare loaded_numbers with the expected list. Save tests go the other way, setting values
 * through the pointers of fields_in_file_order and reading the bytes back. Both directions share
 * the global game state. Two tests put their own SettingsDisk in place of the real one.
 */
#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files/settings_parse.h"
#include "platform/headless/headless.h"
#include "state/settings_file.h"
#include "state/state.h"
#include "temp_folder.h"

namespace {

// The 47 fields in the order the file holds them.
std::vector<i16*> fields_in_file_order() {
    // The pointers lead into the global game, so writing through them sets what save_settings will
    // save. Counted from 0, positions 0 to 3 are cycle modes, 4 to 10 single values, 11 to 34 slot
    // colours and 35 to 46 tracks.
    GameSettings& s = game.settings;
    std::vector<i16*> f;
    // The arrays are used from index 1; element 0 has no place in the file.
    for (int c = 1; c <= 4; ++c) f.push_back(&s.cycle_mode[c]);
    for (i16* p : {&s.speed_delay, &s.round_count, &s.sound_on, &s.walls_on, &s.self_hit_on,
                   &s.marker_on, &s.grid_on})
        f.push_back(p);
    // A slot's three colours stand together in the file although they live in three arrays: the
    // red of slot 2 is at position 14.
    for (int k = 1; k <= 8; ++k) {
        f.push_back(&s.slot_red[k]);
        f.push_back(&s.slot_green[k]);
        f.push_back(&s.slot_blue[k]);
    }
    for (int t = 1; t <= 12; ++t) f.push_back(&s.track_enabled[t]);
    return f;
}

std::vector<int> loaded_numbers() {
    std::vector<int> n;
    for (i16* p : fields_in_file_order()) n.push_back(*p);
    return n;
}

std::vector<int> one_to(int last) {
    std::vector<int> n;
    for (int i = 1; i <= last; ++i) n.push_back(i);
    return n;
}

// Numbers on each line of a saved file: modes, single values, eight slots of three colours, then
// the tracks in two lines of six, 47 in all.
const std::vector<int> kCanonicalLines = {4, 7, 3, 3, 3, 3, 3, 3, 3, 3, 6, 6};

// Numbers laid out `per_line` to a line (the last count repeats).
std::string file_of(const std::vector<int>& numbers, const std::string& separator,
                    const std::string& line_end, const std::vector<int>& per_line = kCanonicalLines) {
    std::string text;
    std::size_t line = 0;
    int on_line = 0;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        text += std::to_string(numbers[i]);
        // Once the lines outnumber the counts, min stays on the last entry, so {1} gives every
        // number its own line. An empty per_line is not allowed, as size() - 1 would wrap round.
        const int limit = per_line[std::min(line, per_line.size() - 1)];
        // The last number closes its line even when the line is short, so the text never ends in a
        // separator; 46 numbers leave a final line of five.
        if (++on_line == limit || i + 1 == numbers.size()) {
            text += line_end;
            ++line;
            on_line = 0;
        } else {
            text += separator;
        }
    }
    return text;
}

}  // namespace

using SettingsFileTest = TempFolderTest;

// Loading must end the program with a non-zero status and a report that
// holds `fatal` and the prompt for a key.
static void expect_load_stops_with(const std::string& fatal) {
    // The headless platform ends the program by throwing ProgramEnd, so the stop can be caught and
    // the test goes on.
    try {
        load_settings();
        ADD_FAILURE() << "loading did not stop";
    } catch (const headless::ProgramEnd& end) {
        EXPECT_NE(end.status, 0);
        EXPECT_NE(headless::fatal_text().find(fatal), std::string::npos) << headless::fatal_text();
        EXPECT_NE(headless::fatal_text().find("Hit any key to return to system"), std::string::npos);
    }
}

TEST_F(SettingsFileTest, SaveThenLoadGivesBackEveryValue) {
    std::vector<int> values;
    // Steps of 1399 give distinct values from -32768 up to 46 * 1399 - 32768 = 31586, so two
    // swapped fields would show. The next two lines add the upper limit and -1.
    for (int n = 0; n < 47; ++n) values.push_back(n * 1399 - 32768);
    values[7] = 32767;
    values[8] = -1;
    const auto fields = fields_in_file_order();
    for (int i = 0; i < 47; ++i) *fields[i] = static_cast<i16>(values[i]);

    save_settings();
    // Without this reset the fields would still hold the saved values, and a load that did nothing
    // would pass.
    reset_game_state();
    load_settings();

    EXPECT_EQ(loaded_numbers(), values);
}

TEST_F(SettingsFileTest, SaveWritesTwelveCanonicalLinesReplacingTheOldFile) {
    // The old file is longer than the new one, so any bytes left behind it would show in the
    // comparison.
    write_file(std::string(5000, '9') + "\r\nold content that must go\r\n");
    const auto fields = fields_in_file_order();
    for (int i = 0; i < 47; ++i) *fields[i] = static_cast<i16>(i + 1);
    *fields[0] = -1;
    *fields[45] = 32767;
    *fields[46] = -32768;

    save_settings();
    const std::string expected =
        "-1,2,3,4\r\n5,6,7,8,9,10,11\r\n12,13,14\r\n15,16,17\r\n18,19,20\r\n21,22,23\r\n"
        "24,25,26\r\n27,28,29\r\n30,31,32\r\n33,34,35\r\n36,37,38,39,40,41\r\n"
        "42,43,44,45,32767,-32768\r\n";
    EXPECT_EQ(read_file(), expected);

    save_settings();  // a second save writes the same bytes
    EXPECT_EQ(read_file(), expected);

    // The order of the fields, named rather than through the helper above.
    reset_game_state();
    load_settings();
    const GameSettings& s = game.settings;
    EXPECT_EQ(s.cycle_mode[1], -1);
    EXPECT_EQ(s.cycle_mode[4], 4);
    EXPECT_EQ(s.speed_delay, 5);
    EXPECT_EQ(s.round_count, 6);
    EXPECT_EQ(s.grid_on, 11);
    EXPECT_EQ(s.slot_red[1], 12);
    EXPECT_EQ(s.slot_blue[1], 14);
    EXPECT_EQ(s.slot_green[8], 34);
    EXPECT_EQ(s.track_enabled[1], 36);
    EXPECT_EQ(s.track_enabled[7], 42);
    EXPECT_EQ(s.track_enabled[12], -32768);
}

TEST_F(SettingsFileTest, LoadTouchesNothingButTheSettings) {
    write_file(file_of(one_to(47), ",", "\r\n"));
    // The fixture zeroes the game, so these values would be lost if a load reset more than the
    // settings.
    game.menu_row = 7;
    game.cycle_score[2] = 3;
    game.key = "x";

    load_settings();

    EXPECT_EQ(game.menu_row, 7);
    EXPECT_EQ(game.cycle_score[2], 3);
    EXPECT_EQ(game.key, "x");
    EXPECT_TRUE(headless::palette_log().empty());
    EXPECT_EQ(headless::pixel(0, 0), -1) << "no display mode was set";
}

// Whether expected is empty decides how a row is judged; fatal and as_is count only when it is.
struct LoadCase {
    const char* what;
    std::string bytes;
    std::vector<int> expected;  // the 47 values, or empty when loading must stop
    std::string fatal = {};     // part of the report when it stops
    std::string as_is = {};     // the report's first line with the file's own bytes, where it escapes some
};

TEST_F(SettingsFileTest, FilesAndWhatTheyLoad) {
    const auto canonical = file_of(one_to(47), ",", "\r\n");
    // Counted from 0 in file order, 0 and 1 are cycle modes, 12 is the green of slot 1 and 20 the
    // red of slot 4.
    std::vector<int> limits = one_to(47);
    limits[0] = -32768;
    limits[1] = 32767;
    limits[12] = -7;
    limits[20] = 5;  // a cycle mode or switch out of range loads as it is
    std::string long_line;
    for (int i = 1; i <= 47; ++i) long_line += std::to_string(i) + std::string(3000, ' ') + ",";

    // Whatever follows the 47th number is ignored, even the x. The overflow rows put the bad
    // number ahead of a full file, so a shortage of numbers cannot be what stops them. Strings
    // with zero bytes need an explicit length, or they would end at the first zero. The binary
    // row's bad word is 310 bytes long and the report quotes 20: the first 10 and 10 of the 300
    // that follow.
    const LoadCase cases[] = {
        {"canonical", canonical, one_to(47)},
        {"blanks instead of commas", file_of(one_to(47), " ", "\r\n"), one_to(47)},
        {"blanks around every number", file_of(one_to(47), "  ,  ", "  \r\n"), one_to(47)},
        {"one number per line", file_of(one_to(47), ",", "\r\n", {1}), one_to(47)},
        {"all on one line", file_of(one_to(47), ",", "\r\n", {47}), one_to(47)},
        {"LF line ends", file_of(one_to(47), ",", "\n"), one_to(47)},
        {"no line end after the last number", canonical.substr(0, canonical.size() - 2), one_to(47)},
        {"a very long line", long_line, one_to(47)},
        {"48 numbers and more", canonical + "48,49\r\n-1,x\r\n", one_to(47)},
        {"saved by an editor that writes a byte-order mark", "\xEF\xBB\xBF" + canonical, one_to(47)},
        {"negative and limit values", file_of(limits, ",", "\r\n"), limits},
        {"empty", "", {}, "Input past end of file"},
        {"46 numbers", file_of(one_to(46), ",", "\r\n"), {}, "Input past end of file"},
        {"32768", "32768," + canonical, {}, "Overflow"},
        {"-32769", "-32769," + canonical, {}, "Overflow"},
        {"a number of 5000 digits", std::string(5000, '1') + "," + canonical, {}, "Overflow"},
        {"a stray letter", "1,2,3,4\r\n5,6,7,8,9,10,11\r\n1x2,13,14\r\n" + canonical, {}, "1x2\" in line 3"},
        {"a binary file", std::string("\x7f" "ELF\x02\x01\x01\0\0\0", 10) + std::string(300, '\xff'), {},
         R"(Bad number "\x7FELF\x02\x01\x01\x00\x00\x00\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF..." in line 1 of STRANDOR.CFG)",
         "Bad number \"" + std::string("\x7f" "ELF\x02\x01\x01\0\0\0", 10) + std::string(10, '\xff') +
             "...\" in line 1 of STRANDOR.CFG"},
        {"a euro sign", "1,2,\xE2\x82\xAC,4\r\n", {}, R"(Bad number "\xE2\x82\xAC" in line 1 of STRANDOR.CFG)",
         "Bad number \"\xE2\x82\xAC\" in line 1 of STRANDOR.CFG"},
    };

    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.what);
        // SetUp runs once for the whole table, so each row needs its own reset; otherwise numbers
        // loaded by the row before could pass for this one's.
        headless::reset();
        reset_game_state();
        write_file(c.bytes);
        // The page's check of an upload says what the load says.
        const SettingsProblem check = settings_problem(kSettingsFileName, SettingsRead{"", c.bytes, false}, kSettingsNumbers);
        if (!c.expected.empty()) {
            load_settings();
            EXPECT_EQ(loaded_numbers(), c.expected);
            EXPECT_EQ(check.error, "");
            continue;
        }
        expect_load_stops_with(c.fatal);
        const std::string& report = headless::fatal_text();
        // Only the report's first line names the problem; the key prompt and the like are not part
        // of the check's text.
        EXPECT_EQ(check.error, report.substr(0, report.find('\n')));
        EXPECT_EQ(check.error_as_is, c.as_is.empty() ? check.error : c.as_is);
    }
}

// The disk is met only through machine::settings_disk, so a load and a save
// behave the same against answers given in its place (as a replay gives
// them), with no file anywhere.
TEST_F(SettingsFileTest, LoadAndSaveMeetTheDiskOnlyThroughItsTwoOperations) {
    // The lambdas below capture nothing and can reach these variables only because they are
    // static.
    static std::string asked, saved, save_answer;
    static SettingsRead read_answer;
    const SettingsDisk answering = {
        [](const std::string& name) {
            asked = name;
            return read_answer;
        },
        [](const std::string& name, const std::string& bytes) {
            asked = name;
            saved = bytes;
            return save_answer;
        }};
    machine::settings_disk = &answering;

    // Blanks and LF go in, commas and CRLF must come out: a save writes its own layout and does
    // not echo what was loaded.
    read_answer.bytes = file_of(one_to(47), " ", "\n");
    load_settings();
    EXPECT_EQ(asked, kSettingsFileName);
    EXPECT_EQ(loaded_numbers(), one_to(47));

    save_settings();
    EXPECT_EQ(saved, file_of(one_to(47), ",", "\r\n"));

    read_answer = {"File not found", "", false};
    expect_load_stops_with("File not found");
    machine::settings_disk = &answering;
    save_answer = "Disk full";
    try {
        save_settings();
        ADD_FAILURE() << "the save did not stop";
    } catch (const headless::ProgramEnd& end) {
        EXPECT_EQ(end.status, 1);
        // rfind from position 0 equal to 0 means the report starts with this text; the line number
        // after it is left open.
        EXPECT_EQ(headless::fatal_text().rfind("Disk full\nin save_settings (settings_file.cpp, line ", 0), 0u)
            << headless::fatal_text();
    }
    EXPECT_TRUE(std::filesystem::is_empty(folder_));
}

// A stop signal only asks: a save under way is finished first, whole, and
// the program ends at its next wait.
TEST_F(SettingsFileTest, AStopSignalDuringASaveLetsItFinish) {
    // Must come before the raise, since SIGTERM's default action would kill the test program.
    catch_stop_signals();
    static const SettingsDisk signalled = {real_settings_disk.read,
                                           [](const std::string& name, const std::string& bytes) {
                                               // raise returns only after the handler has run, so
                                               // the stop request is already pending when the real
                                               // write begins.
                                               std::raise(SIGTERM);
                                               return real_settings_disk.write(name, bytes);
                                           }};
    machine::settings_disk = &signalled;
    write_file("1,2,3\r\n");
    const auto fields = fields_in_file_order();
    for (int i = 0; i < 47; ++i) *fields[i] = static_cast<i16>(i + 1);

    save_settings();
    EXPECT_EQ(read_file(), file_of(one_to(47), ",", "\r\n"));
    // A temporary file left by an interrupted save would raise this count.
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder_)) ++files;
    EXPECT_EQ(files, 1) << "nothing but the settings file";
    try {
        poll_key();
        ADD_FAILURE() << "the signal did not end the program";
    } catch (const headless::ProgramEnd& end) {
        EXPECT_EQ(end.status, 0);
    }
    // Signal handlers belong to the whole process and would outlast this test.
    for (const int s : {SIGTERM, SIGINT, SIGHUP}) std::signal(s, SIG_DFL);
}
