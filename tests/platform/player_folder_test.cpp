/*
 * Checks where the player's folder lies, how a start enters it and copies the shipped settings
 * there, and how files shipped beside the program are found. The folder tests build a small
 * installed tree in a temporary directory, call enter_folder through enter(), and compare the
 * report, the listing, the contents and the modes on disk. Entering changes the working directory
 * of the whole process, and a failed start ends the program, so the fixture restores the one and
 * turns the other into text. Starts that are to be killed, to race with a writer or to run with
 * fewer rights go into a child process.
 */
#include "platform/files/player_folder.h"
#include "platform/files/site_folder.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <thread>

#include "platform_fixture.h"
#include "support/in_child.h"

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened reads as "", so comparing with some text also proves that the file
// is there.
std::string contents(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// lstat looks at a link itself rather than its target, and the mask drops the file type and keeps
// the permission bits.
unsigned mode_of(const fs::path& p) {
    struct stat info{};
    EXPECT_EQ(lstat(p.c_str(), &info), 0) << p;
    return info.st_mode & 07777;
}

// Sets or clears an environment variable for one test.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        // The old value is copied, since the pointer from getenv may no longer hold it after
        // setenv. The name is kept as a bare pointer and has to outlive the object, which a string
        // literal does.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) setenv(name, value->c_str(), 1);
        else unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_) setenv(name_, old_->c_str(), 1);
        else unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

// An empty or relative XDG_DATA_HOME counts as unset and HOME is used instead, while a good one
// needs no HOME at all. A slash at its end must not be doubled.
TEST(PlayerFolderTest, FollowsXdgDataHomeWhenItIsAnAbsolutePath) {
    const struct {
        std::optional<std::string> xdg, home;
        std::string folder;
    } cases[] = {
        {"/data/ann", "/home/ann", "/data/ann/strandor"},
        {"/data/ann/", "/home/ann", "/data/ann/strandor"},
        {std::nullopt, "/home/ann", "/home/ann/.local/share/strandor"},
        {"", "/home/ann", "/home/ann/.local/share/strandor"},
        {"data/ann", "/home/ann", "/home/ann/.local/share/strandor"},  // relative: ignored
        {"/data/ann", std::nullopt, "/data/ann/strandor"},
    };
    for (const auto& c : cases) {
        ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
        ScopedEnv home("HOME", c.home);
        EXPECT_EQ(player_folder(), c.folder) << c.xdg.value_or("(unset)") << " " << c.home.value_or("(unset)");
    }
}

// Gives each test its own tree under a fresh temporary root, with the shipped file where an
// installation has it. The umask and the working directory belong to the process, so they are
// saved in SetUp and put back in TearDown.
class EnterFolderTest : public PlatformTest {
protected:
    fs::path root, shipped, before;
    mode_t old_mask = 0;

    void SetUp() override {
        PlatformTest::SetUp();
        headless::quiet_fatal_reports();
        // A fixed mask keeps the modes expected below, such as 0644, independent of the shell that
        // runs the tests.
        old_mask = umask(022);
        before = fs::current_path();
        std::string pattern = (fs::temp_directory_path() / "player_folder_XXXXXX").string();
        // mkdtemp writes the final name over the X characters in place, so root can be set only
        // after it.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        fs::create_directories(root / "prefix/bin");
        fs::create_directories(root / "prefix/share/strandor");
        shipped = root / "prefix/share/strandor/STRANDOR.CFG";
        std::ofstream(shipped, std::ios::binary) << "shipped\r\n";
        // The shipped file is made read-only, so that a copy which took over its mode would be
        // caught.
        fs::permissions(shipped, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    }
    void TearDown() override {
        // A test may have left the process inside root, so it steps out before the tree is
        // removed.
        fs::current_path(before);
        umask(old_mask);
        fs::remove_all(root);
        PlatformTest::TearDown();
    }

    // The first line of the fatal report (after "status N: " unless N is
    // 1), "" when the folder was entered.
    std::string enter(const fs::path& folder, const fs::path& from) {
        try {
            enter_folder(folder.string(), from.string());
        } catch (const headless::ProgramEnd& end) {
            const std::string& text = headless::fatal_text();
            return (end.status == 1 ? "" : "status " + std::to_string(end.status) + ": ") + text.substr(0, text.find('\n'));
        }
        return "";
    }
};

// Every path under `folder`, folders marked with a slash.
std::set<std::string> listing(const fs::path& folder) {
    // A set makes the comparison independent of the order in which the directory is read.
    std::set<std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        out.insert(entry.path().lexically_relative(folder).string() + (entry.is_directory() ? "/" : ""));
    return out;
}

TEST_F(EnterFolderTest, FirstStartMakesPrivateFoldersAndAWritableCopy) {
    const fs::path folder = root / "home/.local/share/strandor";
    ASSERT_EQ(enter(folder, shipped), "");
    EXPECT_EQ(fs::current_path(), folder);
    EXPECT_EQ(contents(folder / "STRANDOR.CFG"), "shipped\r\n");
    EXPECT_EQ(listing(folder), std::set<std::string>{"STRANDOR.CFG"}) << "nothing else beside the copy";
    // Every folder made on the way must be private, not just the last one. A plain mkdir with 0777
    // under the mask 022 would leave 0755.
    for (const fs::path& made : {root / "home", root / "home/.local", root / "home/.local/share", folder})
        EXPECT_EQ(mode_of(made), 0700u) << made;
    EXPECT_EQ(mode_of(folder / "STRANDOR.CFG"), 0644u) << "the player may save over the copy";
}

// The kernel stops the start part way through writing the copy, as a kill
// at that moment would; a second start then sees what one running beside
// it would have seen.
TEST_F(EnterFolderTest, AStartStoppedWhileCopyingLeavesNoHalfCopy) {
    const fs::path folder = root / "strandor";
    const std::string first = in_child(false, [&] {
        // With a file size limit of zero the first byte written raises SIGXFSZ. Its default action
        // is set explicitly, because an ignored signal would be inherited and the write would
        // merely fail instead of stopping the process. The zero core limit avoids a core dump.
        const rlimit no_core{0, 0}, no_bytes{0, 0};
        setrlimit(RLIMIT_CORE, &no_core);
        setrlimit(RLIMIT_FSIZE, &no_bytes);
        std::signal(SIGXFSZ, SIG_DFL);
        return enter(folder, shipped);
    });
    ASSERT_EQ(first, "the child died of signal " + std::to_string(SIGXFSZ)) << "it must stop inside the copy";
    // symlink_status looks at the name itself, so even a dangling link left there would be
    // noticed.
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "STRANDOR.CFG"))) << "no empty settings file";
    ASSERT_EQ(enter(folder, shipped), "");
    EXPECT_EQ(contents(folder / "STRANDOR.CFG"), "shipped\r\n");
}

// Another start, or the player, puts a file in place while this start
// reads the shipped one (slowly, through a pipe): that file stays.
TEST_F(EnterFolderTest, AFileThatAppearsWhileCopyingIsKept) {
    const fs::path folder = root / "strandor", slow = root / "slow.cfg";
    fs::create_directory(folder);
    ASSERT_EQ(mkfifo(slow.c_str(), 0600), 0);
    const std::string report = in_child(false, [&] {
        std::thread other([&] {
            // Opening a pipe for writing waits until someone opens it for reading, so "theirs" is
            // written only once enter() has begun to read. The close below then gives the reader
            // its end of file.
            const int fd = open(slow.c_str(), O_WRONLY);  // once the copy has begun
            std::ofstream(folder / "STRANDOR.CFG", std::ios::binary) << "theirs\r\n";
            [[maybe_unused]] const auto written = write(fd, "shipped\r\n", 9);
            close(fd);
        });
        std::string out = enter(folder, slow);
        // The thread uses folder and slow by reference, and it must be joined before it is
        // destroyed, or the child would be terminated.
        other.join();
        return out;
    });
    ASSERT_EQ(report, "");
    EXPECT_EQ(contents(folder / "STRANDOR.CFG"), "theirs\r\n");
    EXPECT_EQ(listing(folder), std::set<std::string>{"STRANDOR.CFG"}) << "the copy went";
}

TEST_F(EnterFolderTest, WhatThePlayersFolderHoldsStaysAsItIs) {
    const fs::path folder = root / "strandor";
    fs::create_directory(folder);
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    std::ofstream(folder / "STRANDOR.CFG", std::ios::binary) << "saved\r\n";
    ASSERT_EQ(enter(folder, shipped), "");
    EXPECT_EQ(contents(folder / "STRANDOR.CFG"), "saved\r\n");
    // Only folders the start makes itself become 0700; the 0750 chosen beforehand stays.
    EXPECT_EQ(mode_of(folder), 0750u);
    ASSERT_EQ(enter(folder, root / "gone.cfg"), "") << "a saved file needs no shipped one";
}

// The link points to a file that does not exist, so a check that follows links would take the
// settings for missing and might write through it. The name being taken is enough for the start to
// leave it alone.
TEST_F(EnterFolderTest, AStrayLinkIsNeitherFollowedNorReplaced) {
    const fs::path folder = root / "strandor";
    fs::create_directory(folder);
    fs::create_symlink(root / "elsewhere.cfg", folder / "STRANDOR.CFG");
    ASSERT_EQ(enter(folder, shipped), "");
    EXPECT_FALSE(fs::exists(root / "elsewhere.cfg")) << "nothing written through the link";
    EXPECT_TRUE(fs::is_symlink(folder / "STRANDOR.CFG"));
    EXPECT_EQ(fs::read_symlink(folder / "STRANDOR.CFG"), root / "elsewhere.cfg");
}

// Each start in a child, some as "nobody" (when run as root, which may
// write anywhere), and the disk is left as it was found.
TEST_F(EnterFolderTest, AFailedStartNamesItsCauseAndPathAndTakesAwayWhatItMade) {
    std::ofstream(root / "file", std::ios::binary) << "x";
    fs::create_directory(root / "players");
    fs::create_directory(root / "locked");
    // mkdtemp makes root with mode 0700, which would keep "nobody" out of every path below it.
    // With 0755 the unprivileged case gets as far as "locked", whose 0555 is what has to stop it.
    fs::permissions(root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(root / "locked", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                         fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    fs::path deep = root;
    while (deep.string().size() < 5000) deep /= std::string(250, 'd');
    const fs::path gone = root / "gone.cfg";
    const struct {
        const char* what;
        fs::path folder, from;
        std::string report;
        bool unprivileged = false;
    } cases[] = {
        {"a file for the folder", root / "file", shipped, "Not a directory: " + (root / "file").string()},
        {"a file for a parent", root / "file/strandor", shipped, "Not a directory: " + (root / "file/strandor").string()},
        {"no shipped file", root / "new/strandor", gone, "No such file or directory: " + gone.string()},
        {"no shipped file, the folder there already", root / "players", gone,
         "No such file or directory: " + gone.string()},
        {"a path longer than the system takes", deep / "strandor", shipped, "File name too long: "},
        {"a folder the player may not write", root / "locked/strandor", shipped,
         "Permission denied: " + (root / "locked/strandor").string(), true},
    };
    // Taken after all the preparations and before the first case, this is the state that each case
    // has to leave behind.
    const std::set<std::string> before = listing(root);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string report = in_child(c.unprivileged, [&] { return enter(c.folder, c.from); });
        // Only the beginning is compared, so the long-path case can name the cause without
        // spelling out the path.
        EXPECT_EQ(report.substr(0, c.report.size()), c.report);
        EXPECT_EQ(listing(root), before) << "what the start made is gone again";
        for (const auto& entry : fs::directory_iterator(root)) {  // so that the next case starts clean
            const std::string name = entry.path().filename().string() + (entry.is_directory() ? "/" : "");
            // Leftovers are removed after the check has reported them, so one failing case does
            // not make the later ones fail as well.
            if (!before.contains(name)) fs::remove_all(entry.path());
        }
    }
}

TEST_F(EnterFolderTest, TheShippedFileIsFoundBesideTheProgram) {
    // No program file exists at any of these paths; the answer depends on the path's text and on
    // whether the shipped file is there. A program in prefix/bin finds prefix/share/strandor, and
    // the other two places find nothing.
    EXPECT_EQ(shipped_settings_beside((root / "prefix/bin/strandor").string()), shipped.string());
    EXPECT_EQ(shipped_settings_beside((root / "prefix/strandor").string()), "");
    EXPECT_EQ(shipped_settings_beside((root / "elsewhere/bin/strandor").string()), "");
}

TEST_F(EnterFolderTest, TheShippedPageIsFoundBesideTheProgramOnlyWithItsIndex) {
    const fs::path site = root / "prefix/share/strandor/web";
    fs::create_directories(site);
    std::ofstream(site / "strandor.js") << "//";
    // The folder and a script in it are not enough; without index.html the answer stays empty.
    EXPECT_EQ(site_folder_beside((root / "prefix/bin/strandor-rooms").string()), "") << "no index.html";
    std::ofstream(site / "index.html") << "<!doctype html>";
    EXPECT_EQ(site_folder_beside((root / "prefix/bin/strandor-rooms").string()), site.string());
    EXPECT_EQ(site_folder_beside((root / "elsewhere/bin/strandor-rooms").string()), "");
}

}  // namespace
