/*
 * Drives fatal_report and the other ways the program ends on a headless machine, where an end
 * shows up as a thrown headless::ProgramEnd carrying the exit status. Several tests let
 * load_things raise the report, then read back the recorded text, the screen rows or the status.
 * Display mode, waiting keys, signals and hints have to be in place before the report, because the
 * call does not return.
 */
#include <csignal>
#include <functional>

#include "platform/files/fatal_report.h"
#include "platform/files/player_folder.h"
#include "platform/input/input.h"
#include "platform/machine/ends.h"
#include "platform/machine/game_time.h"
#include "platform/screen/screen.h"
#include "platform_fixture.h"

using FatalReportTest = PlatformTest;

namespace {

// Holds 0 until load_things has run, so expected texts must be built after that call.
unsigned report_line = 0;

// The call to fatal_report must stay on the line straight after the one that sets report_line:
// line() gives the number of its own line, and the + 1 points at the call. With line() at 40,
// report_line becomes 41. Anything put between the two breaks the expected texts.
void load_things() {
    report_line = std::source_location::current().line() + 1;
    fatal_report("Boom", std::source_location::current());
}

}  // namespace

TEST_F(FatalReportTest, TextNamesRoutineFileAndLineAndEndsWithStatusOne) {
    try {
        load_things();
        FAIL() << "fatal_report returned";
    } catch (const headless::ProgramEnd& end) {
        EXPECT_EQ(end.status, 1);
    }
    EXPECT_EQ(headless::fatal_text(), "Boom\nin load_things (fatal_report_test.cpp, line " +
                                          std::to_string(report_line) + ")\nHit any key to return to system");
}

// Background and text colour both start as entry 0, made red, so the report has to put entry 0
// back to black and choose a visible colour by itself.
TEST_F(FatalReportTest, OnScreenItShowsThreeLinesAndTakesAWaitingKey) {
    set_display_mode(DisplayMode::Graphics320);
    set_palette_entry(0, pack_color(63, 0, 0));
    set_text_color(0);
    headless::push_key("x");
    headless::push_key("y");
    EXPECT_THROW(load_things(), headless::ProgramEnd);
    EXPECT_EQ(headless::screen_text(1, 1, 5), "Boom ");
    // The place takes two rows here, broken between words.
    EXPECT_EQ(headless::screen_text(2, 1, 39), "in load_things (fatal_report_test.cpp, ");
    // The 39 characters of the row above leave one column of 40, too few for "line", so the rest
    // moves down. One more character is read to see that a blank follows.
    const std::string rest = "line " + std::to_string(report_line) + ")";
    EXPECT_EQ(headless::screen_text(3, 1, static_cast<int>(rest.size()) + 1), rest + " ");
    EXPECT_EQ(headless::screen_text(4, 1, 31), "Hit any key to return to system");
    EXPECT_EQ(headless::palette(0), (Rgb6{0, 0, 0}));
    const int color = headless::text_color_at(1, 1);
    EXPECT_NE(headless::palette(color), (Rgb6{0, 0, 0}));
    ASSERT_EQ(machine::keys.size(), 1u);  // one key taken, the next left
    EXPECT_EQ(machine::keys.front(), "y");
}

// The path has 51 characters: it does not fit behind the error text, so it starts its own row,
// fills 40 columns and leaves 11 for the next.
TEST_F(FatalReportTest, OnScreenOnlyAWordLongerThanALineIsBroken) {
    set_display_mode(DisplayMode::Graphics320);
    const std::string path = "/" + std::string(50, 'a');
    EXPECT_THROW(fatal_report("Not a regular file: " + path, std::source_location::current()), headless::ProgramEnd);
    EXPECT_EQ(headless::screen_text(1, 1, 21), "Not a regular file:  ");
    EXPECT_EQ(headless::screen_text(2, 1, 40), path.substr(0, 40));
    EXPECT_EQ(headless::screen_text(3, 1, 12), path.substr(40) + " ");
    EXPECT_EQ(headless::screen_text(4, 1, 3), "in ");
}

TEST_F(FatalReportTest, OnScreenAnEmptyLineKeepsItsRow) {
    set_display_mode(DisplayMode::Graphics320);
    set_missing_file_hint({"", "last"});
    EXPECT_THROW(fatal_report("File not found", std::source_location::current()), headless::ProgramEnd);
    // The error, the place in two rows, the empty line, the hint's last line.
    EXPECT_EQ(headless::screen_text(4, 1, 4), "    ");
    EXPECT_EQ(headless::screen_text(5, 1, 4), "last");
}

// A key, the close button or a stop signal: out of a report the status is
// never 0, at any other time it is.
TEST_F(FatalReportTest, EveryWayOutOfAReportEndsNonZero) {
    catch_stop_signals();
    // Gives the status the program ended with, or -1 if run came back without ending it.
    const auto status_of = [](const std::function<void()>& run) {
        try {
            run();
        } catch (const headless::ProgramEnd& end) {
            return end.status;
        }
        return -1;
    };
    const auto report_waiting = [] {
        set_display_mode(DisplayMode::Graphics320);
        headless::push_key("x");
    };
    EXPECT_EQ(status_of([&] { report_waiting(); load_things(); }), 1) << "a key";
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        headless::reset();
        report_waiting();
        std::raise(signal);  // only noted: the report still shows, then it ends
        EXPECT_EQ(status_of(load_things), 1);
        EXPECT_EQ(headless::screen_text(1, 1, 4), "Boom");
        // Without a reset the second signal would be raised in the state the report left behind,
        // and the status of 0 is expected only outside a report.
        headless::reset();
        std::raise(signal);
        EXPECT_EQ(status_of([] { poll_key(); }), 0) << "outside a report";
    }
    headless::reset();
    machine::in_fatal_report = true;
    EXPECT_EQ(status_of(end_on_request), 1) << "the close button in a report";
    machine::in_fatal_report = false;
    EXPECT_EQ(status_of(end_on_request), 0) << "the close button elsewhere";
    // Signal handlers belong to the whole process, so the defaults are put back for whatever runs
    // after this test.
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) std::signal(signal, SIG_DFL);
}

TEST_F(FatalReportTest, WithoutAKeyItDoesNotWait) {
    set_display_mode(DisplayMode::Graphics320);
    // A report that kept polling for a key would pass this limit of one second of game time and be
    // stopped by it, not by its own ProgramEnd.
    headless::set_time_limit(kUnitsPerSecond);
    EXPECT_THROW(load_things(), headless::ProgramEnd);
}

TEST_F(FatalReportTest, EndProgramPassesItsStatus) {
    for (int status : {0, 3}) {
        try {
            end_program(status);
            ADD_FAILURE() << "end_program returned";
        } catch (const headless::ProgramEnd& end) {
            EXPECT_EQ(end.status, status);
        }
    }
}

TEST_F(FatalReportTest, QuietReportsStayOffStandardErrorUntilReset) {
    const auto report_on_stderr = [] {
        ::testing::internal::CaptureStderr();
        EXPECT_THROW(load_things(), headless::ProgramEnd);
        return ::testing::internal::GetCapturedStderr();
    };
    headless::quiet_fatal_reports();
    EXPECT_EQ(report_on_stderr(), "");
    // rfind from position 0 asks whether the text begins with "Boom": a quiet report is still
    // recorded.
    EXPECT_EQ(headless::fatal_text().rfind("Boom\n", 0), 0u);
    headless::reset();
    const std::string loud = report_on_stderr();
    EXPECT_EQ(loud, headless::fatal_text() + "\n");
}

// The error has to match as a whole: "File not found: x" gets no hint. Where the hint appears, it
// stands just before the closing line about the key.
TEST_F(FatalReportTest, OnlyAMissingFileEndsWithTheHint) {
    headless::quiet_fatal_reports();
    set_missing_file_hint({"first", "second"});
    for (const char* error : {"File not found", "Boom", "File not found: x"}) {
        EXPECT_THROW(fatal_report(error, std::source_location::current()), headless::ProgramEnd);
        const std::string& text = headless::fatal_text();
        const bool hinted = text.find("\nfirst\nsecond\nHit any key to return to system") != std::string::npos;
        EXPECT_EQ(hinted, std::string(error) == "File not found") << text;
    }
}
