// The Change Setup menu, the colour menu and the race track menu.
#pragma once

#include "screens/screens.h"
#include "state/state.h"

// Change Setup menu: cycle modes, speed delay, rounds, five switches.
void draw_setup_screen();
void show_setup_values();
// The polling loop of the setup menu, entered once the screen stands.
Screen setup_key_loop();

void flip_cycle_mode(int k);           // cycle 1..4, shown at row 4 + k
void adjust_speed_delay(int step);     // +1, +10 or -10
void adjust_rounds(int step);          // +10, +1 or -1
void toggle_switch(int row);           // rows 11..15: sound, walls, self hit, marker, grid

// Where each value stands and how it reads; the rules above print through these.
i16& setup_switch(int row);            // rows 11..15
void print_cycle_mode(int k);
void print_speed_delay();
void print_rounds();
void print_switch(int row);

// Colour menu: red, green and blue of the eight colour slots.
void draw_color_screen();
void show_color_slot();
void adjust_color_component(i16& component, int step);  // step +1 or -1

// Race track menu: which playing fields a round may draw.
void draw_track_screen();
void toggle_track(i16& flag, int row);
