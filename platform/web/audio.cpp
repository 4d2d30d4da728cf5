// The speaker: the window's synth, rendered for Web Audio at game time plus a
// small fixed latency. Browsers start audio only after a key or a click; until
// then the tone queue keeps time and the game plays silently. The page rests
// the audio device while nothing sounds; the next tone wakes it, heard the few
// milliseconds the device takes to start later, and the tones after it keep
// their places from there.
#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/machine/game_time.h"
#include "platform/machine/pacer.h"
#include "platform/sound/audio_anchor.h"
#include "platform/sound/synth.h"
#include "platform/sound/tone_queue.h"
#include "platform/web/web.h"

namespace {

constexpr double kLatencySeconds = 0.03;

struct Audio {
    bool open = false;
    Synth synth;
    std::int64_t latency_samples = 0;
    std::int64_t buffer_samples = 0;
    AudioClock clock;
    std::vector<float> buffer;
};

Audio audio;

EM_JS(void, page_close_audio, (), { Module.strandor.closeAudio(); });
EM_JS(void, page_tone_queued, (), { Module.strandor.toneQueued(); });

}  // namespace

// The page opened its audio output: `buffer` samples per request at `rate`.
// Returns where each callback's samples are to be found.
extern "C" EMSCRIPTEN_KEEPALIVE float* web_audio_open(int rate, int buffer) {
    synth_reset(audio.synth, rate);
    audio.buffer_samples = std::max(buffer, 1);
    // The speaker (a worklet, or a script processor) plays one buffer while
    // the next is made.
    audio.latency_samples = std::max<std::int64_t>(std::llround(kLatencySeconds * rate), 2 * audio.buffer_samples);
    audio.buffer.assign(static_cast<std::size_t>(audio.buffer_samples), 0.0f);
    audio.clock.called = false;
    audio.open = true;
    return audio.buffer.data();
}

// Returns whether nothing is left to sound, so that the page may rest the
// audio device until the next tone.
extern "C" EMSCRIPTEN_KEEPALIVE int web_audio_render(int count) {
    if (!audio.open) return 1;
    const auto n = std::min(static_cast<std::size_t>(std::max(count, 0)), audio.buffer.size());
    audio_called(audio.clock, audio.synth, web_clock_ns());
    synth_render(audio.synth, audio.buffer.data(), n);
    return synth_idle(audio.synth) ? 1 : 0;
}

void web_queue_tone(const Tone& tone) {
    if (!audio.open || web_skipping()) return;
    const std::int64_t real = web_clock_ns();
    const std::int64_t behind = pace_behind(machine::pacer, real, machine::clock.now);
    synth_schedule(audio.synth, tone, machine::clock.now,
                   audio_anchor(audio.clock, audio.synth, real, audio.buffer_samples, audio.latency_samples, behind));
    page_tone_queued();
}

void web_silence_audio() { audio.synth.count = 0; }

void web_close_audio() {
    if (!audio.open) return;
    audio.open = false;
    page_close_audio();
}
