// The editing rules of the setup menu. Sums are taken in int so that a
// hand-edited value near the 16-bit limit wraps by the rule, not by overflow.
#include "setup/setup.h"

void flip_cycle_mode(int k) {
    i16* mode = game.settings.cycle_mode;
    mode[k] = static_cast<i16>(mode[k] < 2 ? mode[k] + 1 : Off);
    int on = 0;
    for (int c = 1; c <= 4; ++c) {
        if (mode[c] > 0) ++on;
    }
    // Never fewer than two cycles in a match.
    if (mode[k] == Off && on < 2) mode[k] = Human;
    print_cycle_mode(k);
}

void adjust_speed_delay(int step) {
    int value = game.settings.speed_delay + step;
    if (value > 32000) value = step;
    if (value < 1) value = 32000;
    game.settings.speed_delay = static_cast<i16>(value);
    print_speed_delay();
}

void adjust_rounds(int step) {
    int value = game.settings.round_count + step;
    if (value > 50) value = step;
    if (value < 1) value = 50;
    game.settings.round_count = static_cast<i16>(value);
    print_rounds();
}

void toggle_switch(int row) {
    i16& value = setup_switch(row);
    value = value == 0 ? 1 : 0;
    print_switch(row);
}
