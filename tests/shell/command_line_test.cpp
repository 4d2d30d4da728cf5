/*
 * Checks how the program's arguments become a CommandLine, how the help text is laid out, and what
 * the player sees when the settings file is missing. The parsing tests are tables: each row's
 * arguments go through parse_command_line, and the fields of the result are compared with the row.
 * Faults come back as text in the error field, so the exact wording is part of what is tested. The
 * last test goes further, letting load_settings fail and reading the report from both the fatal
 * text and the 40-column screen.
 */
#include "shell/command_line.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/files/fatal_report.h"
#include "platform/files/player_folder.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "state/settings_file.h"
#include "temp_folder.h"

namespace {

// One command line and what must come of it. The flags are compared even when an error is
// expected, since options read before the fault keep their effect.
struct ParseCase {
    std::vector<std::string> args;
    bool help, version, user_data;
    std::string error;
};

TEST(CommandLineTest, ParsesTheOptionsAndRefusesAnythingElse) {
    // A bare -- ends the options: in "--user-data -- --help" the first option counts, but --help
    // is then refused as an argument instead of asking for help. Names must match in full, so
    // --user does not stand for --user-data. A value left out is reported before a missing
    // partner: "--replay= --check" complains about FILE, not about --check.
    const ParseCase cases[] = {
        {{}, false, false, false, ""},
        {{"--user-data"}, false, false, true, ""},
        {{"-h"}, true, false, false, ""},
        {{"--help", "--version", "--help"}, true, true, false, ""},
        {{"--bogus"}, false, false, false, "unknown option '--bogus'"},
        {{"-x"}, false, false, false, "unknown option '-x'"},
        {{"--"}, false, false, false, ""},
        {{"--user-data", "--", "--help"}, false, false, true, "unexpected argument '--help'"},
        {{"STRANDOR.CFG"}, false, false, false, "unexpected argument 'STRANDOR.CFG'"},
        {{"--record", ""}, false, false, false, "option '--record' needs FILE"},
        {{"--record="}, false, false, false, "option '--record' needs FILE"},
        {{"--replay", ""}, false, false, false, "option '--replay' needs FILE"},
        {{"--replay=", "--check"}, false, false, false, "option '--replay' needs FILE"},
        {{"--record", "a", "--record", "b"}, false, false, false, "option '--record' is given twice"},
        {{"--replay=a", "--replay", "a"}, false, false, false, "option '--replay' is given twice"},
        {{"--record", "x", "--replay", "x"}, false, false, false,
         "options '--record' and '--replay' do not go together"},
        {{"--check"}, false, false, false, "option '--check' needs --replay FILE"},
        {{"--overwrite"}, false, false, false, "option '--overwrite' needs --record FILE"},
        {{"--version=2"}, false, false, false, "option '--version' takes no value"},
        {{"--user"}, false, false, false, "unknown option '--user'"},
        // The first fault stops the reading: nothing after it is acted on.
        {{"--bogus", "--help"}, false, false, false, "unknown option '--bogus'"},
        {{"--host", "--join", "ws://a:1/KOBARI"}, false, false, false,
         "options '--host', '--join' and '--watch' do not go together"},
        {{"--host", "--host"}, false, false, false, "option '--host' is given twice"},
        {{"--host="}, false, false, false, "option '--host' needs [URL]"},
        {{"--watch", "ws://a:1/KOBARI", "--replay", "x"}, false, false, false,
         "option '--replay' does not go with online play"},
        {{"--watch", "ws://a:1/KOBARI", "--name", "Ann"}, false, false, false, "option '--name' needs --host or --join"},
        {{"--name", "Ann"}, false, false, false, "option '--name' needs --host or --join"},
    };
    for (const ParseCase& c : cases) {
        const CommandLine asked = parse_command_line(c.args);
        // The arguments joined by spaces name the failing row in the test's output.
        std::string shown;
        for (const std::string& a : c.args) shown += a + " ";
        EXPECT_EQ(asked.help, c.help) << shown;
        EXPECT_EQ(asked.version, c.version) << shown;
        EXPECT_EQ(asked.user_data, c.user_data) << shown;
        EXPECT_EQ(asked.error, c.error) << shown;
    }
}

// The value after an equals sign runs to the end of the argument, so --record=x=y splits at the
// first sign and gives x=y. In the separate form the next argument is taken unseen, and an option
// at the end of the line has nothing to take, which is an error.
TEST(CommandLineTest, AnOptionWithAValueTakesTheNextArgumentOrWhatFollowsTheEqualsSign) {
    const struct {
        std::vector<std::string> args;
        std::string record, replay, error;
    } cases[] = {
        {{"--record", "a.rec"}, "a.rec", "", ""},
        {{"--record=b.rec", "--overwrite"}, "b.rec", "", ""},
        {{"--record=x=y"}, "x=y", "", ""},
        {{"--record", "--help"}, "--help", "", ""},  // the next argument, whatever it looks like
        {{"--replay", "-", "--check"}, "", "-", ""},
        {{"--record"}, "", "", "option '--record' needs FILE"},
    };
    for (const auto& c : cases) {
        const CommandLine asked = parse_command_line(c.args);
        EXPECT_EQ(asked.record, c.record) << c.args[0];
        EXPECT_EQ(asked.replay, c.replay) << c.args[0];
        EXPECT_EQ(asked.error, c.error) << c.args[0];
        // Guards the row "--record --help", where --help is a file name and must not also ask for
        // help.
        EXPECT_FALSE(asked.help) << c.args[0];
    }
}

// The address is optional here, so the rule differs from --record: a following argument that is
// itself an option is left alone. In "--host --record a.rec" the address stays unset and --record
// is read as usual.
TEST(CommandLineTest, HostTakesAnAddressOnlyWhenOneFollows) {
    const struct {
        std::vector<std::string> args;
        std::string host_at, record;
    } cases[] = {
        {{"--host"}, "", ""},
        {{"--host", "ws://10.0.0.2:8000"}, "ws://10.0.0.2:8000", ""},
        {{"--host=ws://rooms:80"}, "ws://rooms:80", ""},
        {{"--host", "--record", "a.rec"}, "", "a.rec"},
        {{"--record", "a.rec", "--host"}, "", "a.rec"},
    };
    for (const auto& c : cases) {
        const CommandLine asked = parse_command_line(c.args);
        // Hosting has a flag of its own, because the address alone cannot tell "host without an
        // address" from "not hosting".
        EXPECT_TRUE(asked.host) << c.args.size();
        EXPECT_EQ(asked.host_at, c.host_at) << c.args.size();
        EXPECT_EQ(asked.record, c.record) << c.args.size();
        EXPECT_EQ(asked.error, "") << c.args.size();
    }
}

// A table of its own, so the help's layout is known.
constexpr OptionRow kValueRows[] = {
    {"--record", nullptr, nullptr, &CommandLine::record, "FILE", "record the session"},
    {"--help", "-h", &CommandLine::help, nullptr, nullptr, "show this help"},
};

// The help column starts two spaces after the longest option: "--record FILE" has 13 characters,
// so --help with its 6 is followed by 9 spaces. A row without a short form is indented by six, the
// width of "  -h, ", to keep the long names in line.
TEST(CommandLineTest, HelpListsEveryRowAndWhereThePlayersSettingsLive) {
    const std::string text = help_text("/home/ann/.local/share/strandor", kValueRows);
    // rfind with position 0 can match at the very start and nowhere else, so this asks whether the
    // text begins with the usage line.
    EXPECT_EQ(text.rfind("Usage: strandor [OPTION]...\n", 0), 0u);
    EXPECT_NE(text.find("      --record FILE  record the session\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  -h, --help         show this help\n"), std::string::npos) << text;
    EXPECT_NE(text.find("/home/ann/.local/share/strandor"), std::string::npos);
    EXPECT_NE(text.find("STRANDOR.CFG"), std::string::npos);

    const std::string game = help_text("");
    for (const OptionRow& row : command_line_options()) {
        EXPECT_NE(game.find(row.name), std::string::npos) << row.name;
        EXPECT_NE(game.find(row.help), std::string::npos) << row.name;
    }
    EXPECT_NE(game.find("$XDG_DATA_HOME/strandor"), std::string::npos) << "no home folder: the rule instead";
    std::istringstream lines(game);
    // Keeps the help within an 80-column terminal without wrapping.
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 79u) << line;
}

using MissingSettingsHintTest = TempFolderTest;

// The report in the window of a settings file that has gone: the hint stands
// whole on rows of its own of the 40-column screen, before the prompt.
TEST_F(MissingSettingsHintTest, ReadsWholeInTheWindowReport) {
    headless::quiet_fatal_reports();
    // The hint has to be registered before load_settings fails, as the report is put together at
    // that moment.
    set_missing_file_hint(missing_settings_hint());
    set_display_mode(DisplayMode::Graphics320);
    EXPECT_THROW(load_settings(), headless::ProgramEnd);

    const std::vector<std::string> hint = missing_settings_hint();
    // An assertion that stops the test, since both entries are indexed below.
    ASSERT_EQ(hint.size(), 2u);
    // The sentence has 78 characters and must break at a word to fit rows of fewer than 40: 38 up
    // to "folder,", the space that the break replaces, and 39 for the rest.
    EXPECT_EQ(hint[0] + " " + hint[1], "To play from your own settings folder, start the game as: strandor --user-data");
    std::vector<std::string> expected = hint;
    expected.push_back("Hit any key to return to system");
    EXPECT_NE(headless::fatal_text().find(hint[0] + "\n" + hint[1] + "\n" + expected[2]), std::string::npos)
        << headless::fatal_text();

    EXPECT_EQ(headless::screen_text(1, 1, 15), "File not found ");
    // The hint's row is not fixed, so it is looked for by its first five characters, from below
    // the heading down to row 25.
    int row = 2;
    while (row <= 25 && headless::screen_text(row, 1, 5) != hint[0].substr(0, 5)) ++row;
    for (const std::string& line : expected) {
        ASSERT_LT(line.size(), 40u) << line;  // 40 would wrap into an empty row
        // Padding to the full 40 columns also catches stray characters behind the text.
        EXPECT_EQ(headless::screen_text(row, 1, 40), line + std::string(40 - line.size(), ' ')) << row;
        ++row;
    }
}

}  // namespace
