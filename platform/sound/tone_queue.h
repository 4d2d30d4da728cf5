// platform/sound/: the tone queue, the synth and the anchor a speaker plays
// by, for the backends above. Tones are scheduled on game time: play_tone
// and play_music fill the queue and a backend's speaker renders it. Foreground and background
// and the limit of 38 waiting tones are decided on this schedule alone, so
// they hold with no audio device and on the twin.
#pragma once

#include <cstddef>
#include <deque>

#include "platform/machine/game_time.h"

// One scheduled sound: audible from start to sound_end, silent to end.
// Pauses (frequency above hearing) are scheduled exactly like notes.
struct Tone {
    double frequency = 0;
    GameTime start = 0, sound_end = 0, end = 0;
    bool foreground = true;
};

struct ToneQueue {
    bool foreground = true;          // "MF" until the game says "MB"
    GameTime queue_end = 0;          // end of the last scheduled tone
    std::deque<Tone> scheduled;      // tones not yet finished, in order
    double carry = 0;                // sub-unit remainder of fractional ticks
};

constexpr std::size_t kMaxWaitingTones = 38;

namespace machine {
extern ToneQueue tones;
}

// Queues one tone of `units` game-time units (fractions carried over to the
// next tone) that sounds for the first `sounding` share of its length, and
// holds the program as the current mode says.
void schedule_tone(double frequency, double units, double sounding);
// Drops finished tones from the front of the schedule.
void retire_tones(GameTime now);
