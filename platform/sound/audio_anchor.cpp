/*
 * Turns the last callback's position and clock into the sample at which a new tone is heard;
 * audio_called has to run before synth_render moves the position on.
 */
#include "platform/sound/audio_anchor.h"

#include <algorithm>

void audio_called(AudioClock& clock, const Synth& synth, std::int64_t real) {
    clock.called = true;
    clock.position = synth.position;
    clock.at = real;
}

std::int64_t audio_anchor(const AudioClock& clock, const Synth& synth, std::int64_t real,
                          std::int64_t buffer_samples, std::int64_t latency_samples, std::int64_t behind_ns) {
    std::int64_t heard_now = synth.position;
    if (clock.called) {
        const double since = static_cast<double>(real - clock.at) / 1e9;
        heard_now = clock.position + std::min(static_cast<std::int64_t>(since * synth.rate), buffer_samples);
    }
    const double behind = static_cast<double>(behind_ns) / 1e9;
    // At 48000 Hz with a latency of 960, trailing by 10 ms takes off 480 samples.
    return heard_now + latency_samples - std::min(static_cast<std::int64_t>(behind * synth.rate), latency_samples);
}
