#include "platform/player_folder.h"
#include "platform_fixture.h"

using FatalReportTest = PlatformTest;

namespace {

unsigned report_line = 0;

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

TEST_F(FatalReportTest, OnScreenItShowsThreeLinesAndTakesAWaitingKey) {
    set_display_mode(DisplayMode::Graphics320);
    set_palette_entry(0, pack_color(63, 0, 0));
    set_text_color(0);
    headless::push_key("x");
    headless::push_key("y");
    EXPECT_THROW(load_things(), headless::ProgramEnd);
    EXPECT_EQ(headless::screen_text(1, 1, 5), "Boom ");
    EXPECT_EQ(headless::screen_text(2, 1, 15), "in load_things ");
    // The place takes two rows here.
    EXPECT_EQ(headless::screen_text(4, 1, 31), "Hit any key to return to system");
    EXPECT_EQ(headless::palette(0), (Rgb6{0, 0, 0}));
    const int color = headless::text_color_at(1, 1);
    EXPECT_NE(headless::palette(color), (Rgb6{0, 0, 0}));
    ASSERT_EQ(machine.keys.size(), 1u);  // one key taken, the next left
    EXPECT_EQ(machine.keys.front(), "y");
}

TEST_F(FatalReportTest, WithoutAKeyItDoesNotWait) {
    set_display_mode(DisplayMode::Graphics320);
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
    EXPECT_EQ(headless::fatal_text().rfind("Boom\n", 0), 0u);
    headless::reset();
    const std::string loud = report_on_stderr();
    EXPECT_EQ(loud, headless::fatal_text() + "\n");
}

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
