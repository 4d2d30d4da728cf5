// Tests that touch STRANDOR.CFG run in a fresh folder of their own, so the
// repository's file is never read or replaced.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "state/settings_file.h"
#include "support/fixture.h"

class TempFolderTest : public HeadlessTest {
protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        home_ = std::filesystem::current_path();
        std::string pattern = (std::filesystem::temp_directory_path() / "strandor-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        std::filesystem::current_path(folder_);
    }
    void TearDown() override {
        headless::reset();  // closes a file a failed test left open
        std::filesystem::current_path(home_);
        std::filesystem::remove_all(folder_);
    }

    static void write_file(const std::string& bytes, const std::string& name = kSettingsFileName) {
        std::ofstream(name, std::ios::binary) << bytes;
    }
    static std::string read_file(const std::string& name = kSettingsFileName) {
        std::ifstream in(name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    std::filesystem::path home_, folder_;
};
