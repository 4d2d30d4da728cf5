// Shared by the setup menu tests: a fresh 320 x 200 machine in a scratch
// working folder, and ways to drive a screen with scripted keys.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/input/input.h"
#include "platform/machine/game_time.h"
#include "platform/platform.h"
#include "screens/screens.h"
#include "support/fixture.h"

inline const std::string kUp("\0H", 2);
inline const std::string kDown("\0P", 2);
inline const std::string kLeft("\0K", 2);
inline const std::string kRight("\0M", 2);
inline const std::string kEnter = "\r";
inline const std::string kEsc = "\x1b";

class MenuTest : public HeadlessTest {
protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        set_display_mode(DisplayMode::Graphics320);
        home_ = std::filesystem::current_path();
        std::string pattern =
            (std::filesystem::temp_directory_path() / "strandor-setup-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        scratch_ = pattern;
        std::filesystem::current_path(scratch_);
    }
    void TearDown() override {
        std::filesystem::current_path(home_);
        std::filesystem::remove_all(scratch_);
    }

    static void push_keys(const std::vector<std::string>& keys) {
        ASSERT_LE(keys.size(), kKeyQueueCapacity);
        for (const std::string& k : keys) headless::push_key(k);
    }

    // Enters a screen as the one before hands over: cursor on `row`, no move.
    static void enter_on(int row) {
        game.menu_row = static_cast<i16>(row);
        game.menu_move = 0;
    }

    // Runs a screen that must hand over once the keys are read.
    static Screen run_screen(Screen (*screen)(), int row, const std::vector<std::string>& keys = {}) {
        enter_on(row);
        push_keys(keys);
        headless::set_time_limit(headless::now() + 2000 * kPassCost);
        return screen();
    }

    // Runs a screen until it has read every key and sits waiting for more.
    static void run_until_idle(Screen (*screen)(), int row, const std::vector<std::string>& keys = {}) {
        enter_on(row);
        push_keys(keys);
        headless::set_time_limit(headless::now() + 2000 * kPassCost);
        try {
            screen();
            ADD_FAILURE() << "the screen handed over instead of waiting";
        } catch (const headless::TimeLimitReached&) {
        }
    }

    std::filesystem::path home_, scratch_;
};
