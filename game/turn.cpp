/*
 * Turns a human cycle by changing its direction in place, then plays the tones if sound is on.
 */
#include "game/match.h"
#include "game/turn_table.h"

void turn_sound() {
    if (game.settings.sound_on == 1) play_turn_tones();
}

void turn_left(i16& dx, i16& dy) {
    quarter_turn_left(dx, dy);
    turn_sound();
}

void turn_right(i16& dx, i16& dy) {
    quarter_turn_right(dx, dy);
    turn_sound();
}
