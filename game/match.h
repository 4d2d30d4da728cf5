// A match: names, rounds, play, crashes, standings.
#pragma once

#include <string>

#include "state/state.h"

constexpr int kCpuNameCount = 25;
extern const char* const kCpuNames[kCpuNameCount];  // drawn by number 0..24

void ask_name();                       // game/name_prompt.cpp
void pick_cpu_name(std::string& name); // game/match.cpp
bool start_round();                    // game/round_start.cpp; false: the match is over
void draw_field();                     // game/draw_field.cpp
void pick_field();                     // sets game.round_field
void draw_status_panel();
void count_down();                     // game/count_down.cpp
// The tone queue holds on for `ticks` and sounds nothing: a tone above hearing.
void silence(double ticks);
void play_loop();                      // game/play_loop.cpp, returns when the round is over
// Tells the platform the turn keys of the human cycles, as play begins.
void start_play_steering();
void play_pass();                      // one keyboard poll, and a move step when one is due
void handle_play_key();
void move_step();
// Passes from one move step to the next; a hand-edited delay below 1 plays
// as 1, since the countdown would otherwise never land on exactly 0.
i16 step_delay();
void turn_left(i16& dx, i16& dy);      // game/turn.cpp
void turn_right(i16& dx, i16& dy);
void turn_sound();                     // the ten falling tones, when sound is on
void move_cycle(int c);                // game/move_cycle.cpp
void crash_cycle();                    // game/crash.cpp
void explode_cycle(int red, int green, int blue, int c, i16& crashed, i16& state,
                   int sound_on, int x, int y);
void mass_kill();                      // game/mass_kill.cpp
void show_standings();                 // game/standings.cpp
