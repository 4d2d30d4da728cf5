// A match: names, rounds, play, crashes, standings.
#pragma once

#include <string>

#include "game/state.h"

void ask_name();                       // game/name_prompt.cpp
void pick_cpu_name(std::string& name); // game/match.cpp
bool start_round();                    // false: the match is over
void draw_field();                     // game/draw_field.cpp
void pick_field();                     // sets game.round_field
void draw_status_panel();
void count_down();
void play_loop();                      // game/play_loop.cpp, returns when the round is over
void handle_play_key();
void turn_left(i16& dx, i16& dy);
void turn_right(i16& dx, i16& dy);
void turn_sound();                     // the ten falling tones, when sound is on
void move_step();
void move_cycle(int c);
void crash_cycle();                    // game/crash.cpp
void explode_cycle(int red, int green, int blue, int c, i16& crashed, i16& state,
                   int sound_on, int x, int y);
void mass_kill();
void show_standings();                 // game/standings.cpp
