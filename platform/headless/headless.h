// platform/headless/, the headless twin: a backend whose only clock is game
// time, so every wait returns at once. Its controls for tests and tools: a
// fresh machine on the twin, scripted keys and random numbers, logs of tones
// and palette writes, and a PNG of the screen as shown through the palette.
// Tests, benchmarks, tools and the program's replay check include this.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/backend.h"
#include "platform/machine/game_time.h"
#include "platform/screen/screen.h"

extern const Backend headless_backend;

namespace headless {

struct ProgramEnd {        // thrown by end_program and after a fatal report
    int status;
};
struct TimeLimitReached {  // thrown when game time passes the limit
};

// A fresh machine: Text80, time 0, fixed seed, empty queues and logs, the
// default time limit (one hour of game time) so a stuck screen cannot hang.
void reset();

void push_key(std::string key);              // into the type-ahead now
void push_text(std::string_view characters); // one key per character
void schedule_key(GameTime at, std::string key);  // arrives once now >= at
// Raised at the end of the wait that brings game time to `at`, as a signal
// that lands just after the window's last look for one.
void schedule_signal(GameTime at, int signal);
void set_time_limit(GameTime limit);
void script_random(std::vector<double> values);   // returned before the generator's

struct ToneRecord {
    double frequency;
    GameTime start, sound_end, end;
    bool foreground;
};
const std::vector<ToneRecord>& tone_log();

struct PaletteWrite {
    GameTime time;
    int index;
    Rgb6 color;
};
const std::vector<PaletteWrite>& palette_log();

GameTime now();
int pixel(int x, int y);                 // raw index, ignoring the view; -1 off screen
Rgb6 palette(int index);
// Reads text back off the screen by matching each cell against the font:
// '?' where a cell holds no glyph. text_color_at is the glyph colour of a
// cell, 0 for a blank cell, -1 for a cell that is not text.
std::string screen_text(int row, int column, int length);
int text_color_at(int row, int column);
bool write_png(const std::string& path);
// The last fatal report as shown ("" if none).
const std::string& fatal_text();
// Keeps fatal reports off standard error; fatal_text still has them. For runs
// that provoke thousands of reports, such as fuzzing. reset() turns it off.
void quiet_fatal_reports(bool quiet = true);
int presents();                          // how many frames would have been shown
std::uint64_t waits();                   // how many waits the twin has run
// Stops the tone and palette logs growing: a --check of a long session has no
// use for them. reset() turns them back on.
void keep_logs(bool keep);

}  // namespace headless
