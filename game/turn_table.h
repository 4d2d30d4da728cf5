// The quarter turn shared by the players' keys and the computer's steering,
// so both can never disagree. Only the first direction that matches turns;
// a standing cycle (0, 0) stays as it is.
#pragma once

#include "platform/platform.h"
#include "state/state.h"

inline void quarter_turn_left(i16& dx, i16& dy) {
    if (dx == 1) { dx = 0; dy = -1; }
    else if (dx == -1) { dx = 0; dy = 1; }
    else if (dy == 1) { dx = 1; dy = 0; }
    else if (dy == -1) { dx = -1; dy = 0; }
}

inline void quarter_turn_right(i16& dx, i16& dy) {
    if (dx == 1) { dx = 0; dy = 1; }
    else if (dx == -1) { dx = 0; dy = -1; }
    else if (dy == 1) { dx = -1; dy = 0; }
    else if (dy == -1) { dx = 1; dy = 0; }
}

// Ten falling tones, 1000 Hz down to 100 Hz; callers decide whether sound is on.
inline void play_turn_tones() {
    for (int frequency = 1000; frequency >= 100; frequency -= 100) play_tone(frequency, 0.04);
}
