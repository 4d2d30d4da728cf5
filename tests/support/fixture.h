// Every test starts from a fresh headless machine and an all-zero game state.
#pragma once

#include <gtest/gtest.h>

#include "platform/headless/headless.h"
#include "state/state.h"

class HeadlessTest : public ::testing::Test {
protected:
    void SetUp() override {
        headless::reset();
        reset_game_state();
    }
};
