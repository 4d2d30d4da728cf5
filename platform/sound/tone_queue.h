// Scheduling shared by play_tone and play_music.
#pragma once

// Queues one tone of `units` game-time units (fractions carried over to the
// next tone) that sounds for the first `sounding` share of its length, and
// holds the program as the current mode says.
void schedule_tone(double frequency, double units, double sounding);
