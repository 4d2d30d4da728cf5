// A fresh headless machine for every test of the platform layer.
#pragma once

#include <gtest/gtest.h>

#include "platform/headless/headless.h"

class PlatformTest : public ::testing::Test {
protected:
    void SetUp() override { headless::reset(); }
    void TearDown() override { headless::reset(); }
};
