// The speaker: the synth rendered on the audio thread at game time plus a
// small fixed latency. Without a device the tone queue still keeps time.
//
// SDL's audio thread wakes for every buffer, paused or not, so after a second
// with nothing left to sound the device is closed: it rests. A thread of our
// own closes it and opens it again for the next tone, so the game never waits
// on the sound system; that tone is heard the few milliseconds opening takes
// later, and the tones after it keep their places from there.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/machine/game_time.h"
#include "platform/machine/pacer.h"
#include "platform/sdl/sdl.h"
#include "platform/sdl/stats.h"
#include "platform/sound/audio_anchor.h"
#include "platform/sound/synth.h"

namespace {

// Enough that a tone handed over just after a callback is still ahead of the
// next one; small enough that a turn still sounds like the key press.
constexpr double kLatencySeconds = 0.03;
// Long enough that the gaps within a tune or a countdown never close it.
constexpr double kRestSeconds = 1.0;

struct Audio {
    bool tried = false;
    SDL_AudioSpec spec{};  // as first opened: a device opened again is the same
    std::int64_t latency_samples = 0;
    std::int64_t buffer_samples = 0;
    SDL_Thread* keeper = nullptr;
    SDL_cond* changed = nullptr;
    // What follows is shared by the game, SDL's audio thread and the keeper,
    // under this lock.
    SDL_mutex* lock = nullptr;
    SDL_AudioDeviceID device = 0;  // 0 while resting: nothing renders then
    bool open_wanted = false;
    bool quit = false;
    bool held = false;
    std::int64_t silent_samples = 0;  // rendered with nothing left to sound
    Synth synth;
    // Where the device was at the latest callback, to place a new anchor
    // between callbacks.
    AudioClock clock;
};

Audio audio;

struct Locked {
    Locked() { SDL_LockMutex(audio.lock); }
    ~Locked() { SDL_UnlockMutex(audio.lock); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
};

bool rest_due() {
    return audio.device != 0 && synth_idle(audio.synth) &&
           audio.silent_samples >= std::llround(kRestSeconds * audio.synth.rate);
}

void SDLCALL fill_buffer(void*, Uint8* stream, int length) {
    const std::size_t count = static_cast<std::size_t>(length) / sizeof(float);
    Locked locked;
    // A device on its way to rest, or game time held: silence, and the synth
    // stays where it was.
    if (audio.device == 0 || audio.held) {
        std::memset(stream, 0, static_cast<std::size_t>(length));
    } else {
        audio_called(audio.clock, audio.synth, sdl_clock_ns());
        synth_render(audio.synth, reinterpret_cast<float*>(stream), count);
    }
    if (audio.device == 0) return;
    if (!synth_idle(audio.synth)) {
        audio.silent_samples = 0;
        return;
    }
    audio.silent_samples += static_cast<std::int64_t>(count);
    if (rest_due()) SDL_CondSignal(audio.changed);
}

// Closes the device after a rest is due and opens it again for a tone; SDL
// calls wait for SDL's audio thread, which takes the lock, so none is made
// under it.
int SDLCALL keep_device(void*) {
    SDL_LockMutex(audio.lock);
    while (!audio.quit) {
        if (rest_due()) {
            const SDL_AudioDeviceID resting = audio.device;
            audio.device = 0;
            audio.clock.called = false;
            audio.silent_samples = 0;
            SDL_UnlockMutex(audio.lock);
            SDL_CloseAudioDevice(resting);
            SDL_LockMutex(audio.lock);
        } else if (audio.device == 0 && audio.open_wanted) {
            audio.open_wanted = false;
            SDL_UnlockMutex(audio.lock);
            SDL_AudioSpec have{};
            const SDL_AudioDeviceID opened = SDL_OpenAudioDevice(nullptr, 0, &audio.spec, &have, 0);
            SDL_LockMutex(audio.lock);
            audio.device = opened;
            // Gone with the sound system: what waits could never sound, and
            // the next tone tries again.
            if (opened == 0) synth_reset(audio.synth, audio.spec.freq);
            SDL_UnlockMutex(audio.lock);
            if (opened != 0) SDL_PauseAudioDevice(opened, 0);
            SDL_LockMutex(audio.lock);
        } else {
            SDL_CondWait(audio.changed, audio.lock);
        }
    }
    SDL_UnlockMutex(audio.lock);
    return 0;
}

bool open_first_device() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SDL_AudioSpec want{};
    want.freq = 48000;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = 512;
    want.callback = fill_buffer;
    SDL_AudioSpec have{};
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(
        nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
    audio.lock = device != 0 ? SDL_CreateMutex() : nullptr;
    if (audio.lock == nullptr) {
        if (device != 0) SDL_CloseAudioDevice(device);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    audio.spec = want;
    audio.spec.freq = have.freq;
    audio.spec.samples = have.samples;
    synth_reset(audio.synth, have.freq);
    audio.latency_samples = std::max<std::int64_t>(std::llround(kLatencySeconds * have.freq), have.samples);
    audio.buffer_samples = have.samples;
    sdl_stats.audio_rate = have.freq;
    audio.changed = SDL_CreateCond();
    audio.device = device;
    // SDL's threads keep the stop signals off, so they still reach the game.
    // Without the keeper the device just never rests.
    if (audio.changed) audio.keeper = SDL_CreateThread(keep_device, "speaker", nullptr);
    SDL_PauseAudioDevice(device, 0);
    return true;
}

}  // namespace

void sdl_open_audio() {
    if (audio.tried) return;
    audio.tried = true;
    // The sound libraries report their probing on standard error; a machine
    // without sound should just play silently.
    const int saved = sdl_silence_stderr();
    open_first_device();
    sdl_restore_stderr(saved);
}

void sdl_queue_tone(const Tone& tone) {
    if (audio.lock == nullptr) return;
    Locked locked;
    const std::int64_t real = sdl_clock_ns();
    const std::int64_t behind = pace_behind(machine::pacer, real, machine::clock.now);
    synth_schedule(audio.synth, tone, machine::clock.now,
                   audio_anchor(audio.clock, audio.synth, real, audio.buffer_samples, audio.latency_samples, behind));
    audio.silent_samples = 0;
    if (audio.device == 0 && audio.keeper) {
        audio.open_wanted = true;
        SDL_CondSignal(audio.changed);
    }
}

void sdl_close_audio() {
    if (audio.lock == nullptr) return;
    if (audio.keeper) {
        {
            Locked locked;
            audio.quit = true;
            SDL_CondSignal(audio.changed);
        }
        SDL_WaitThread(audio.keeper, nullptr);
        audio.keeper = nullptr;
    }
    if (audio.device != 0) SDL_CloseAudioDevice(audio.device);
    audio.device = 0;
}

void sdl_hold_audio(bool held) {
    if (audio.lock == nullptr) return;
    Locked locked;
    audio.held = held;
}
