#include "platform/player_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "platform_fixture.h"

namespace fs = std::filesystem;

namespace {

std::string contents(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

unsigned mode_of(const fs::path& p) {
    struct stat info{};
    EXPECT_EQ(lstat(p.c_str(), &info), 0) << p;
    return info.st_mode & 07777;
}

// Sets or clears an environment variable for one test.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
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

class EnterFolderTest : public PlatformTest {
protected:
    fs::path root, shipped, before;
    mode_t old_mask = 0;

    void SetUp() override {
        PlatformTest::SetUp();
        headless::quiet_fatal_reports();
        old_mask = umask(022);
        before = fs::current_path();
        std::string pattern = (fs::temp_directory_path() / "player_folder_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        fs::create_directories(root / "prefix/bin");
        fs::create_directories(root / "prefix/share/strandor");
        shipped = root / "prefix/share/strandor/STRANDOR.CFG";
        std::ofstream(shipped, std::ios::binary) << "shipped\r\n";
        fs::permissions(shipped, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    }
    void TearDown() override {
        fs::current_path(before);
        umask(old_mask);
        fs::remove_all(root);
        PlatformTest::TearDown();
    }

    // The first line of the fatal report, "" when the folder was entered.
    std::string enter(const fs::path& folder, const fs::path& from) {
        try {
            enter_folder(folder.string(), from.string());
        } catch (const headless::ProgramEnd& end) {
            EXPECT_EQ(end.status, 1);
            return headless::fatal_text().substr(0, headless::fatal_text().find('\n'));
        }
        return "";
    }
};

TEST_F(EnterFolderTest, FirstStartMakesPrivateFoldersAndAWritableCopy) {
    const fs::path folder = root / "home/.local/share/strandor";
    ASSERT_EQ(enter(folder, shipped), "");
    EXPECT_EQ(fs::current_path(), folder);
    EXPECT_EQ(contents(folder / "STRANDOR.CFG"), "shipped\r\n");
    for (const fs::path& made : {root / "home", root / "home/.local", root / "home/.local/share", folder})
        EXPECT_EQ(mode_of(made), 0700u) << made;
    EXPECT_EQ(mode_of(folder / "STRANDOR.CFG"), 0644u) << "the player may save over the copy";
}

TEST_F(EnterFolderTest, WhatThePlayersFolderHoldsStaysAsItIs) {
    const fs::path folder = root / "strandor";
    fs::create_directory(folder);
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    std::ofstream(folder / "STRANDOR.CFG", std::ios::binary) << "saved\r\n";
    ASSERT_EQ(enter(folder, shipped), "");
    EXPECT_EQ(contents(folder / "STRANDOR.CFG"), "saved\r\n");
    EXPECT_EQ(mode_of(folder), 0750u);
    ASSERT_EQ(enter(folder, root / "gone.cfg"), "") << "a saved file needs no shipped one";
}

TEST_F(EnterFolderTest, AStrayLinkIsNeitherFollowedNorReplaced) {
    const fs::path folder = root / "strandor";
    fs::create_directory(folder);
    fs::create_symlink(root / "elsewhere.cfg", folder / "STRANDOR.CFG");
    ASSERT_EQ(enter(folder, shipped), "");
    EXPECT_FALSE(fs::exists(root / "elsewhere.cfg")) << "nothing written through the link";
    EXPECT_TRUE(fs::is_symlink(folder / "STRANDOR.CFG"));
    EXPECT_EQ(fs::read_symlink(folder / "STRANDOR.CFG"), root / "elsewhere.cfg");
}

TEST_F(EnterFolderTest, FailuresNameTheirCauseAndPath) {
    std::ofstream(root / "file", std::ios::binary) << "x";
    EXPECT_EQ(enter(root / "file", shipped), "Not a directory: " + (root / "file").string());
    EXPECT_EQ(enter(root / "file/strandor", shipped), "Not a directory: " + (root / "file/strandor").string());
    EXPECT_EQ(enter(root / "strandor", root / "gone.cfg"), "No such file or directory: " + (root / "gone.cfg").string());
    EXPECT_FALSE(fs::exists(root / "strandor/STRANDOR.CFG"));
    fs::create_directory(root / "locked");
    fs::permissions(root / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    if (access((root / "locked").c_str(), W_OK) != 0) {  // root may write anywhere
        EXPECT_EQ(enter(root / "locked/strandor", shipped),
                  "Permission denied: " + (root / "locked/strandor").string());
    }
}

TEST_F(EnterFolderTest, TheShippedFileIsFoundBesideTheProgram) {
    EXPECT_EQ(shipped_settings_beside((root / "prefix/bin/strandor").string()), shipped.string());
    EXPECT_EQ(shipped_settings_beside((root / "prefix/strandor").string()), "");
    EXPECT_EQ(shipped_settings_beside((root / "elsewhere/bin/strandor").string()), "");
}

}  // namespace
