// Every test program runs on the headless twin, chosen before its first test
// as every program chooses its backend before anything else.
#include <gtest/gtest.h>

#include "platform/headless/headless.h"

namespace {

class TwinChosen : public ::testing::Environment {
public:
    void SetUp() override { use_backend(headless_backend); }
};

[[maybe_unused]] ::testing::Environment* const twin_chosen = ::testing::AddGlobalTestEnvironment(new TwinChosen);

}  // namespace
