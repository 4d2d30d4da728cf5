/*
 * Checks the random numbers that follow from a seed: their spread, their repeatability, and how
 * scripted values come before them. Each test seeds first, because every draw moves on a generator
 * that all callers share.
 */
#include <vector>

#include "platform_fixture.h"

using RandomTest = PlatformTest;

namespace {
std::vector<double> draws(int n) {
    std::vector<double> v;
    for (int i = 0; i < n; ++i) v.push_back(next_random());
    return v;
}
}  // namespace

TEST_F(RandomTest, UniformInUnitInterval) {
    seed_random(12345.678);
    double sum = 0;
    int low = 0;
    const int n = 200000;
    for (double r : draws(n)) {
        ASSERT_GE(r, 0.0);
        ASSERT_LT(r, 1.0);
        sum += r;
        if (r < 0.1) ++low;
    }
    // With 200000 draws the mean strays by about 0.0006 as a rule, so 0.005 allows some seven
    // times that.
    EXPECT_NEAR(sum / n, 0.5, 0.005);
    EXPECT_NEAR(static_cast<double>(low) / n, 0.1, 0.005);
}

TEST_F(RandomTest, SameSeedSameSequenceOtherSeedOther) {
    seed_random(43210.5);
    const auto a = draws(20);
    seed_random(43210.5);
    EXPECT_EQ(draws(20), a);
    // This seed differs only in its fraction, so the fraction must count too.
    seed_random(43210.25);
    EXPECT_NE(draws(20), a);
}

TEST_F(RandomTest, ScriptedValuesComeFirstAndLeaveTheGeneratorAlone) {
    seed_random(7);
    const auto plain = draws(3);
    seed_random(7);
    headless::script_random({0.25, 0.999});
    EXPECT_EQ(next_random(), 0.25);
    EXPECT_EQ(next_random(), 0.999);
    EXPECT_EQ(draws(3), plain);
}
