// The speaker: the synth rendered on the audio thread at game time plus a
// small fixed latency. Without a device the tone queue still keeps time.
#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/sdl_internal.h"
#include "platform/sdl_stats.h"
#include "platform/synth.h"

namespace {

using Clock = std::chrono::steady_clock;

// Enough that a tone handed over just after a callback is still ahead of the
// next one; small enough that a turn still sounds like the key press.
constexpr double kLatencySeconds = 0.03;

struct Audio {
    bool tried = false;
    SDL_AudioDeviceID device = 0;
    Synth synth;
    std::int64_t latency_samples = 0;
    std::int64_t buffer_samples = 0;
    // Where the device was at the latest callback, to place a new anchor
    // between callbacks.
    bool called = false;
    std::int64_t callback_position = 0;
    Clock::time_point callback_time;
};

Audio audio;

void SDLCALL fill_buffer(void*, Uint8* stream, int length) {
    audio.callback_position = audio.synth.position;
    audio.callback_time = Clock::now();
    audio.called = true;
    synth_render(audio.synth, reinterpret_cast<float*>(stream),
                 static_cast<std::size_t>(length) / sizeof(float));
}

bool open_device() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SDL_AudioSpec want{};
    want.freq = 48000;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = 512;
    want.callback = fill_buffer;
    SDL_AudioSpec have{};
    audio.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have,
                                       SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
    if (audio.device == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    synth_reset(audio.synth, have.freq);
    audio.latency_samples = std::max<std::int64_t>(std::llround(kLatencySeconds * have.freq), have.samples);
    audio.buffer_samples = have.samples;
    sdl_stats.audio_rate = have.freq;
    SDL_PauseAudioDevice(audio.device, 0);
    return true;
}

}  // namespace

void sdl_open_audio() {
    if (audio.tried) return;
    audio.tried = true;
    // The sound libraries report their probing on standard error; a machine
    // without sound should just play silently.
    const int saved = sdl_silence_stderr();
    open_device();
    sdl_restore_stderr(saved);
}

void sdl_queue_tone(const Tone& tone) {
    if (audio.device == 0) return;
    SDL_LockAudioDevice(audio.device);
    Synth& s = audio.synth;
    std::int64_t heard_now = s.position;
    if (audio.called) {
        const double since = std::chrono::duration<double>(Clock::now() - audio.callback_time).count();
        // A stalled device must not push the anchor out of reach.
        heard_now = audio.callback_position +
                    std::min(static_cast<std::int64_t>(since * s.rate), audio.buffer_samples);
    }
    // A polling game trails real time by up to a refresh; the tone is heard
    // where its game time falls, not where the game got round to it.
    const std::int64_t behind =
        std::min(static_cast<std::int64_t>(sdl_seconds_behind() * s.rate), audio.latency_samples);
    synth_schedule(s, tone, machine.now, heard_now + audio.latency_samples - behind);
    SDL_UnlockAudioDevice(audio.device);
}

void sdl_close_audio() {
    if (audio.device != 0) SDL_CloseAudioDevice(audio.device);
    audio.device = 0;
}

void sdl_hold_audio(bool held) {
    if (audio.device != 0) SDL_PauseAudioDevice(audio.device, held ? 1 : 0);
}
