#include <gtest/gtest.h>

#include "platform/sound/audio_anchor.h"

namespace {

constexpr std::int64_t kMs = 1'000'000;
constexpr std::int64_t kBuffer = 512, kLatency = 1440;  // at 48000 Hz: 10.7 ms, 30 ms

TEST(AudioAnchor, ATonesSampleIsWhereTheDeviceRendersNowPlusItsLatencyLessTheGamesLag) {
    Synth s;
    synth_reset(s, 48000);
    s.position = 1000;
    AudioClock clock;
    EXPECT_EQ(audio_anchor(clock, s, 7 * kMs, kBuffer, kLatency, 0), 1000 + kLatency) << "before any callback";

    audio_called(clock, s, 100 * kMs);
    s.position += kBuffer;  // the callback rendered a buffer ahead
    EXPECT_EQ(audio_anchor(clock, s, 105 * kMs, kBuffer, kLatency, 0), 1000 + 240 + kLatency);
    EXPECT_EQ(audio_anchor(clock, s, 900 * kMs, kBuffer, kLatency, 0), 1000 + kBuffer + kLatency)
        << "a stalled device holds the anchor within a buffer";
    // The game trails real time by 10 ms: its tone is heard 480 samples sooner,
    // but never before what the device renders now.
    EXPECT_EQ(audio_anchor(clock, s, 105 * kMs, kBuffer, kLatency, 10 * kMs), 1000 + 240 + kLatency - 480);
    EXPECT_EQ(audio_anchor(clock, s, 105 * kMs, kBuffer, kLatency, 90 * kMs), 1000 + 240);
}

}  // namespace
