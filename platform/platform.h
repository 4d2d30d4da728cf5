// The machine the game runs on: a palette screen, a polled keyboard, a tone
// queue, a clock, random numbers and one settings file. Game code includes
// only this header of platform/; every folder of the platform implements a
// part of it (docs/architecture.md), and no device leaks past platform/.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>

enum class DisplayMode { Graphics320, Graphics640, Text80 };

enum class LineEnd { No, Yes };

enum class ViewOrigin { Screen, Relative };

// ---- Display -------------------------------------------------------------
// Coordinates and radii are reals; every drawing operation rounds them with
// round_half_even. Anything outside the view is clipped, never an error.

void set_display_mode(DisplayMode mode);
void clear_screen();
// packed = red + 256 * green + 65536 * blue, components 0..63; each
// component keeps only its low six bits, as a DAC register would.
void set_palette_entry(int index, std::int32_t packed);
std::int32_t pack_color(int red, int green, int blue);

void set_pixel(double x, double y, int color);
int get_pixel(double x, double y);  // -1 outside the view
void draw_line(double x1, double y1, double x2, double y2, int color);
void draw_line_to(double x, double y, int color);
void draw_box(double x1, double y1, double x2, double y2, int color);
void fill_box(double x1, double y1, double x2, double y2, int color);
// Angles in radians, 0 right, pi/2 up, counter-clockwise from start to end;
// a negative angle also draws the line from the centre to that end.
void draw_circle(double cx, double cy, double radius, int color,
                 std::optional<double> start = std::nullopt,
                 std::optional<double> end = std::nullopt,
                 std::optional<double> aspect = std::nullopt);
void flood_fill(double x, double y, int paint, std::optional<int> border = std::nullopt);
void set_view(double x1, double y1, double x2, double y2, ViewOrigin origin);
void reset_view();

void set_text_color(int color);
void set_text_position(int row, int column);
void print_text(std::string_view text, LineEnd end);
void print_number(long value, LineEnd end);

// Paces loops that animate one palette step per pass: returns at the next
// display refresh (about 1/60 s of game time).
void wait_for_refresh();

// ---- Keyboard ------------------------------------------------------------
// "" when nothing waits, one character for an ordinary key, "\0" + scan code
// for an extended key ("\0H" up, "\0P" down, "\0K" left, "\0M" right).
std::string poll_key();
void flush_keys();
std::string read_line();

// ---- Steering ------------------------------------------------------------
// The keys, as poll_key gives them, that turn one cycle left and right.
struct SteeringKeys {
    std::string_view left, right;
};
// From the start of play to the end of the round the game names the turn
// keys of its human cycles (index k is cycle k, {} for the others): the
// keys' places on any keyboard layout and the pads then steer those cycles,
// and the round may be paused.
void start_steering(const std::array<SteeringKeys, 5>& cycles);
void stop_steering();
// Asked once a pass of play: a human cycle whose player has left (an online
// session's seat that dropped), which the computer steers from now on, or 0.
// Replays record the hand-over and play it back at the same poll.
int cycle_for_computer();

// ---- Sound ---------------------------------------------------------------
void play_tone(double frequency, double ticks);
void play_music(std::string_view notes);
// Returns when every tone queued so far has finished, in either mode.
void wait_for_tones();

// ---- Clock and random numbers --------------------------------------------
double seconds_since_midnight();
void seed_random(double seed);
double next_random();  // uniform in [0, 1)

// ---- Files ---------------------------------------------------------------
// One file open at a time. Any failure ends the program with the fatal
// report; `where` names the caller in that report.
void open_for_reading(std::string_view name,
                      std::source_location where = std::source_location::current());
std::int16_t read_number(std::source_location where = std::source_location::current());
void open_for_writing(std::string_view name,
                      std::source_location where = std::source_location::current());
void write_number(long value, LineEnd end,
                  std::source_location where = std::source_location::current());
void close_file(std::source_location where = std::source_location::current());

// ---- Replays -------------------------------------------------------------
// A round has just ended, scores of cycles 1..4 in [1..4]: a replay being
// recorded or checked takes its checkpoint here.
void round_checkpoint(int round, const std::int16_t (&scores)[5]);
// The screen the game goes to ("the main menu"), for what a replay says
// about where it is; `rounds` for the one whose rounds it numbers.
void note_screen(const char* name, bool rounds = false);

// ---- Leaving -------------------------------------------------------------
// Shows the error, where it happened and "Hit any key to return to system",
// waits for a key when someone can press one, and ends with a non-zero status.
[[noreturn]] void fatal_report(std::string_view error, std::source_location where);
[[noreturn]] void end_program(int status = 0);
// From now on SIGTERM, SIGINT and SIGHUP end the program at its next wait,
// as the window's close button does, and a write beyond the file-size limit
// fails instead of killing it. For the program itself, not for tests.
void catch_stop_signals();

// ---- Shared helper -------------------------------------------------------
// Real to integer, halves to the even neighbour. Saturates far outside the
// 32-bit range so that wild input never becomes undefined behaviour.
long round_half_even(double value);
// atan2, sin and cos as the exact value rounded to the nearest double: the
// same bits on every machine and in the browser, which the C library's
// functions do not promise (platform/screen/exact_trig.cpp).
double exact_atan2(double y, double x);
double exact_sin(double x);
double exact_cos(double x);
