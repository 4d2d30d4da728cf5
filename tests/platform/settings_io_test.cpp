/*
 * Checks reading and writing the settings file through the platform calls, and the parser by
 * itself. Each test has its own temporary folder. A bad file ends the program, which the headless
 * platform turns into a ProgramEnd exception; read_all catches it and keeps the numbers read so
 * far along with the first line of the report. The writing tests compare the bytes on disk and
 * then read them back by the same route.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/files/settings_parse.h"
#include "platform_fixture.h"

namespace fs = std::filesystem;

namespace {

class SettingsIoTest : public PlatformTest {
protected:
    fs::path dir;

    void SetUp() override {
        PlatformTest::SetUp();
        std::string pattern = (fs::temp_directory_path() / "settings_io_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        PlatformTest::TearDown();
        fs::remove_all(dir);
    }

    // Binary mode writes the line ends and control bytes just as given. The stream is a temporary,
    // closed at the end of its statement, so the file is complete before its path is returned.
    std::string file(const std::string& name, const std::string& bytes) {
        const fs::path p = dir / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }
};

std::string contents(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The numbers read until the program stopped, and how it stopped.
struct Outcome {
    std::vector<int> numbers;
    std::string error;  // first line of the fatal report, "" if none
};

// Opening and reading share one try block, so a failure in either ends up in error. After a
// failure close_file is not reached.
Outcome read_all(const std::string& path, int count) {
    Outcome out;
    try {
        open_for_reading(path);
        for (int i = 0; i < count; ++i) out.numbers.push_back(read_number());
        close_file();
    } catch (const headless::ProgramEnd& end) {
        EXPECT_EQ(end.status, 1);
        const std::string& text = headless::fatal_text();
        // Without a line end find returns npos, and substr then takes the whole text.
        out.error = text.substr(0, text.find('\n'));
    }
    return out;
}

}  // namespace

TEST_F(SettingsIoTest, ReadingRules) {
    struct Case {
        const char* name;
        std::string bytes;
        // How many numbers to ask for. Where an error is expected, this is more than the file can
        // give, and numbers lists those read before the failure.
        int count;
        std::vector<int> numbers;
        std::string error;
    };
    const std::string bad = " of ";  // the report names the file after this
    const Case cases[] = {
        {"canonical", "1,2,0,0\r\n100,5\r\n", 6, {1, 2, 0, 0, 100, 5}, ""},
        {"blanks instead of commas", "1 2   3\r\n4", 4, {1, 2, 3, 4}, ""},
        {"blanks around commas", "  1 , 2 ,3 \r\n", 3, {1, 2, 3}, ""},
        {"one number per line", "7\r\n-8\r\n9\r\n", 3, {7, -8, 9}, ""},
        {"LF only", "1,2\n3\n", 3, {1, 2, 3}, ""},
        {"lone CR", "1\r2\r3", 3, {1, 2, 3}, ""},
        {"blank lines", "1\r\n\r\n\n2,\r\n3", 3, {1, 2, 3}, ""},
        {"extremes", "32767,-32768,+5,-0", 4, {32767, -32768, 5, 0}, ""},
        {"more than asked", "1,2,3,junk", 2, {1, 2}, ""},
        {"overflow high", "1,32768", 2, {1}, "Overflow"},
        {"overflow low", "-32769", 1, {}, "Overflow"},
        {"overflow long", "123456789012345678901234567890", 1, {}, "Overflow"},
        {"end of file", "1,2\r\n", 3, {1, 2}, "Input past end of file"},
        {"empty file", "", 1, {}, "Input past end of file"},
        {"stray letter", "1,2\r\n3x,4", 4, {1, 2}, "Bad number \"3x\" in line 2"},
        {"empty field", "1,,3", 3, {1}, "Bad number \"\" in line 1"},
        {"lone sign", "\n\n-", 1, {}, "Bad number \"-\" in line 3"},
        {"control byte", "5\n\x01\x7f", 2, {5}, "Bad number \"\\x01\\x7F\" in line 2"},
        {"long junk", std::string(40, 'q'), 1, {}, "Bad number \"" + std::string(20, 'q') + "...\" in line 1"},
        {"leading zeros", std::string(5000, '0') + "7,-0032768", 2, {7, -32768}, ""},
        {"lone plus", "+", 1, {}, "Bad number \"+\" in line 1"},
        {"sign inside", "5-3", 1, {}, "Bad number \"5-3\" in line 1"},
        // Judged at once: no byte after the fifth digit could make it a number.
        {"too big, then junk", "99999x", 1, {}, "Overflow"},
        {"32768, then junk", "32768x", 1, {}, "Overflow"},
        {"in range, then junk", "-32768x", 1, {}, "Bad number \"-32768x\" in line 1"},
        // An editor's UTF-8 byte-order mark, only where it may stand.
        {"byte-order mark", "\xEF\xBB\xBF" "1,2\r\n3", 3, {1, 2, 3}, ""},
        {"byte-order mark, then blank lines", "\xEF\xBB\xBF\r\n\r\n7x", 1, {}, "Bad number \"7x\" in line 3"},
        {"byte-order mark alone", "\xEF\xBB\xBF", 1, {}, "Input past end of file"},
        {"byte-order mark twice", "\xEF\xBB\xBF\xEF\xBB\xBF" "1", 1, {}, "Bad number \"\\xEF\\xBB\\xBF1\" in line 1"},
        {"byte-order mark later", "1,\xEF\xBB\xBF" "2", 2, {1}, "Bad number \"\\xEF\\xBB\\xBF2\" in line 1"},
        {"part of a byte-order mark", "\xEF\xBB" "1", 1, {}, "Bad number \"\\xEF\\xBB1\" in line 1"},
    };
    for (const Case& c : cases) {
        // The case before may have ended the program, and its report must not be taken for this
        // one's.
        headless::reset();
        const std::string path = file("case.cfg", c.bytes);
        const Outcome got = read_all(path, c.count);
        EXPECT_EQ(got.numbers, c.numbers) << c.name;
        // Only a bad number is reported with the file's name behind it; the other errors stand
        // alone.
        if (c.error.rfind("Bad number", 0) == 0) EXPECT_EQ(got.error, c.error + bad + path) << c.name;
        else EXPECT_EQ(got.error, c.error) << c.name;
    }
}

// The parse on its own, at places no real file reaches cheaply.
TEST_F(SettingsIoTest, ParseAtTheEdgesOfWhatWasRead) {
    struct Case {
        const char* name;
        std::string bytes;
        bool cut;  // the file went on past the bytes read
        // The line the count starts from, so high line numbers need no file of that length.
        std::int64_t line;
        std::vector<int> numbers;
        std::string error;
    };
    // Starting at 2147483646, the LF, the CR LF and the CR after the 1 lead to 2147483647,
    // 2147483648 and 2147483649, the line of the x.
    const std::int64_t near_int_max = 2147483647 - 1;
    const Case cases[] = {
        // Past 2^31 lines the count goes on, as it would after that many line ends.
        {"line numbers past 2^31", "1\n\r\n\rx", false, near_int_max, {1}, "Bad number \"x\" in line 2147483649 of f"},
        {"blanks up to the cut", "1,   \r\n  ", true, 1, {1}, "File too large: f"},
        {"digits up to the cut", "1,2,000", true, 1, {1, 2}, "File too large: f"},
        {"too big at the cut", "1,99999", true, 1, {1}, "Overflow"},
        {"junk at the cut", "1,ab", true, 1, {1}, "Bad number \"ab...\" in line 1 of f"},
        // What lies past the last number asked for is never needed.
        {"the last number just before the cut", "1,2,", true, 1, {1, 2}, ""},
    };
    for (const Case& c : cases) {
        SettingsFile f;
        f.name = "f";
        f.read.bytes = c.bytes;
        f.read.cut = c.cut;
        f.line = c.line;
        std::vector<int> numbers;
        std::string error;
        // One read more than there are good numbers when an error is due. In the last case exactly
        // two are read, so the cut behind them must go unnoticed.
        const std::size_t count = c.numbers.size() + (c.error.empty() ? 0 : 1);
        for (std::size_t i = 0; i < count && error.empty(); ++i) {
            const ParsedNumber n = parse_number(f);
            if (n.error.empty()) numbers.push_back(n.value);
            error = n.error;
        }
        EXPECT_EQ(numbers, c.numbers) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
    }
}

TEST_F(SettingsIoTest, ReportNamesTheCaller) {
    const std::string path = file("short.cfg", "");
    open_for_reading(path);
    // The report names the line of the read_number call, which has to stay directly below this one
    // for the + 1 to be right.
    const auto line = std::source_location::current().line() + 1;
    EXPECT_THROW(read_number(), headless::ProgramEnd);
    EXPECT_NE(headless::fatal_text().find("(settings_io_test.cpp, line " + std::to_string(line) + ")"),
              std::string::npos)
        << headless::fatal_text();
    // The fatal end must close the file itself, since nobody calls close_file here.
    EXPECT_FALSE(machine::file.open);
}

TEST_F(SettingsIoTest, SaveWritesExactlyTheNumbersAndReadsBack) {
    const fs::path target = dir / "save.cfg";
    // The old content is longer than the new, so any part of it left at the end would show in the
    // comparison.
    file("save.cfg", "old content that is longer than the new one\r\n");
    open_for_writing(target.string());
    write_number(1, LineEnd::No);
    write_number(-2, LineEnd::No);
    write_number(0, LineEnd::Yes);
    write_number(32767, LineEnd::Yes);
    write_number(-32768, LineEnd::Yes);
    close_file();
    EXPECT_EQ(contents(target), "1,-2,0\r\n32767\r\n-32768\r\n");
    // Counts the entries of the folder, so a helper file left behind by the save would be noticed.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1) << "no other file";
    EXPECT_EQ(read_all(target.string(), 5).numbers, (std::vector<int>{1, -2, 0, 32767, -32768}));
}

TEST_F(SettingsIoTest, SaveKeepsThePermissionsOfTheOldFile) {
    const fs::path target = dir / "mode.cfg";
    file("mode.cfg", "1\r\n");
    // This is mode 0640. A new file under the common umask of 022 would get 0644, so the test can
    // tell kept permissions from default ones.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    open_for_writing(target.string());
    write_number(2, LineEnd::Yes);
    close_file();
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(contents(target), "2\r\n");
}
