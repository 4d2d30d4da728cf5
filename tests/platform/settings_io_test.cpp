#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <variant>
#include <vector>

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

Outcome read_all(const std::string& path, int count) {
    Outcome out;
    try {
        open_for_reading(path);
        for (int i = 0; i < count; ++i) out.numbers.push_back(read_number());
        close_file();
    } catch (const headless::ProgramEnd& end) {
        EXPECT_EQ(end.status, 1);
        const std::string& text = headless::fatal_text();
        out.error = text.substr(0, text.find('\n'));
    }
    return out;
}

}  // namespace

TEST_F(SettingsIoTest, ReadingRules) {
    struct Case {
        const char* name;
        std::string bytes;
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
    };
    for (const Case& c : cases) {
        headless::reset();
        const std::string path = file("case.cfg", c.bytes);
        const Outcome got = read_all(path, c.count);
        EXPECT_EQ(got.numbers, c.numbers) << c.name;
        if (c.error.rfind("Bad number", 0) == 0) EXPECT_EQ(got.error, c.error + bad + path) << c.name;
        else EXPECT_EQ(got.error, c.error) << c.name;
    }
}

TEST_F(SettingsIoTest, OpenFailuresNameTheCause) {
    EXPECT_EQ(read_all((dir / "missing.cfg").string(), 1).error, "File not found");
    fs::create_directory(dir / "folder");
    EXPECT_EQ(read_all((dir / "folder").string(), 1).error, "Is a directory: " + (dir / "folder").string());
}

TEST_F(SettingsIoTest, ReportNamesTheCaller) {
    const std::string path = file("short.cfg", "");
    open_for_reading(path);
    const auto line = std::source_location::current().line() + 1;
    EXPECT_THROW(read_number(), headless::ProgramEnd);
    EXPECT_NE(headless::fatal_text().find("(settings_io_test.cpp, line " + std::to_string(line) + ")"),
              std::string::npos)
        << headless::fatal_text();
    EXPECT_EQ(machine.file.handle, nullptr);
}

TEST_F(SettingsIoTest, SaveWritesExactlyTheNumbersAndReadsBack) {
    const fs::path target = dir / "save.cfg";
    file("save.cfg", "old content that is longer than the new one\r\n");
    open_for_writing(target.string());
    write_number(1, LineEnd::No);
    write_number(-2, LineEnd::No);
    write_number(0, LineEnd::Yes);
    write_number(32767, LineEnd::Yes);
    write_number(-32768, LineEnd::Yes);
    close_file();
    EXPECT_EQ(contents(target), "1,-2,0\r\n32767\r\n-32768\r\n");
    EXPECT_FALSE(fs::exists(dir / "save.cfg.new"));
    EXPECT_EQ(read_all(target.string(), 5).numbers, (std::vector<int>{1, -2, 0, 32767, -32768}));
}

TEST_F(SettingsIoTest, FailedSaveLeavesTheOldFileByteForByte) {
    const std::string old_bytes = "1,2,0,0\r\n100,5\r\n";
    struct Case {
        const char* name;
        void (*prepare)(const fs::path& temp);
        std::string error_start;
    };
    const Case cases[] = {
        // Where the temporary file would go stands a folder: fails even for root.
        {"temporary path taken", [](const fs::path& t) { fs::create_directory(t); }, "Is a directory: "},
        // Writes that reach a full device fail at the flush.
        {"disk full", [](const fs::path& t) { fs::create_symlink("/dev/full", t); }, "Disk full"},
    };
    for (const Case& c : cases) {
        headless::reset();
        const fs::path target = dir / "keep.cfg";
        file("keep.cfg", old_bytes);
        const fs::path temp = dir / "keep.cfg.new";
        fs::remove_all(temp);
        c.prepare(temp);
        try {
            open_for_writing(target.string());
            for (int i = 0; i < 47; ++i) write_number(i, i % 4 == 3 ? LineEnd::Yes : LineEnd::No);
            close_file();
            ADD_FAILURE() << c.name << ": the save did not fail";
        } catch (const headless::ProgramEnd& end) {
            EXPECT_EQ(end.status, 1);
        }
        EXPECT_EQ(headless::fatal_text().rfind(c.error_start, 0), 0u) << c.name << ": " << headless::fatal_text();
        EXPECT_EQ(contents(target), old_bytes) << c.name;
        EXPECT_EQ(machine.file.handle, nullptr);
        fs::remove_all(temp);
    }
}

TEST_F(SettingsIoTest, FailedRenameRemovesTheTemporaryFile) {
    const fs::path target = dir / "occupied";
    fs::create_directories(target / "inside");
    open_for_writing(target.string());
    write_number(1, LineEnd::Yes);
    EXPECT_THROW(close_file(), headless::ProgramEnd);
    EXPECT_FALSE(fs::exists(dir / "occupied.new"));
    EXPECT_TRUE(fs::is_directory(target / "inside"));
}

TEST_F(SettingsIoTest, SaveKeepsThePermissionsOfTheOldFile) {
    const fs::path target = dir / "mode.cfg";
    file("mode.cfg", "1\r\n");
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    open_for_writing(target.string());
    write_number(2, LineEnd::Yes);
    close_file();
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(contents(target), "2\r\n");
}
