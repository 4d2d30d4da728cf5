// Where a tone scheduled now is heard: the device's callbacks tell where it
// is, and a backend's speaker (the window's, the page's) places each new
// anchor of the synth by them alike.
#pragma once

#include <cstdint>

#include "platform/sound/synth.h"

// What the device's latest callback said: where the synth stood then, and
// the backend's clock (ns).
struct AudioClock {
    bool called = false;           // a callback has rendered since the device opened
    std::int64_t position = 0;     // the synth's next sample at that callback
    std::int64_t at = 0;
};

// A callback at real time `real` is about to render from `synth`'s position.
void audio_called(AudioClock& clock, const Synth& synth, std::int64_t real);

// The sample at which game time now is heard, at real time `real`: where the
// device renders now (never more than a buffer past its latest callback, so
// a stalled device cannot push the anchor out of reach), plus its latency,
// less the `behind_ns` that game time trails real time (at most that
// latency): a tone is heard where its game time falls, not where a polling
// game got round to scheduling it.
std::int64_t audio_anchor(const AudioClock& clock, const Synth& synth, std::int64_t real,
                          std::int64_t buffer_samples, std::int64_t latency_samples, std::int64_t behind_ns);
