// The speaker as a pure function of the tone schedule and the sample rate
// the audio device really opened. No SDL here: the audio callback drives it
// and tests render it offline.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/machine/game_time.h"
#include "platform/sound/tone_queue.h"

constexpr float kSynthPeak = 0.25f;          // comfortable, leaves headroom
constexpr double kSynthRampSeconds = 0.001;  // fade at sound/silence edges
constexpr double kLowestAudible = 20;        // outside these: digital silence
constexpr double kHighestAudible = 20000;    // (the 30000 Hz pause)

// A tone mapped to absolute sample positions: sounds on [start, sound_end),
// silent on [sound_end, end).
struct SynthTone {
    double frequency = 0;
    std::int64_t start = 0, sound_end = 0, end = 0;
};

constexpr std::size_t kSynthCapacity = 128;  // far more than the game queues at once

struct Synth {
    int rate = 48000;
    int ramp_samples = 48;
    std::int64_t position = 0;       // absolute index of the next sample
    // Game time `anchor_time` is heard at sample `anchor_sample`. Every
    // boundary maps through this one anchor, so remainders never pile up.
    GameTime anchor_time = 0;
    std::int64_t anchor_sample = 0;
    std::array<SynthTone, kSynthCapacity> tones{};
    std::size_t first = 0, count = 0;  // ring of tones not yet finished
    std::int64_t sounding_until = -1;  // where the last sound ended, to join a tone that follows
    double phase = 0;                // of the square, in cycles [0, 1)
    double frequency = 0;            // kept while fading out
    double level = 0;                // envelope, 0..1
};

void synth_reset(Synth& synth, int rate);

// True when nothing is left to render: the next tone needs a fresh anchor.
bool synth_idle(const Synth& synth);

// The sample at which game time `time` is heard under the current anchor.
std::int64_t synth_sample_at(const Synth& synth, GameTime time);

// Adds a tone. When the synth is idle, game time `anchor_time` is anchored to
// `anchor_sample` (never before the next sample to render); while busy the
// anchor stays, so gaps stay gaps. A tone whose start has already passed
// starts at once with its full length.
void synth_schedule(Synth& synth, const Tone& tone, GameTime anchor_time,
                    std::int64_t anchor_sample);

void synth_render(Synth& synth, float* out, std::size_t count);
