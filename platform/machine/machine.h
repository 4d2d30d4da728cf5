// The state behind the platform operations, shared by the SDL-free core and
// the two backends (SDL window, headless twin). Game code never includes it.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/input/input.h"
#include "platform/present/overlay.h"
#include "platform/platform.h"
#include "platform/replay/format.h"

// One integer timebase for everything: 1 unit = 1/910000 s, so a clock tick
// of 1/18.2 s is exactly 50000 units, every tick fraction the game uses
// (0.04, 0.1) is whole, and so are musical note lengths at tempo 120.
using GameTime = std::int64_t;
constexpr GameTime kUnitsPerSecond = 910000;
constexpr GameTime kUnitsPerTick = 50000;
// Cost of one keyboard poll. With the shipped speed delay of 100 this gives
// a move step every 9100 units (10 ms): 100 pixels a second on every machine.
constexpr GameTime kPassCost = 91;
constexpr int kRefreshHz = 60;

// Refresh boundaries sit on an exact grid, k * 910000 / 60, with no drift.
GameTime refresh_boundary_after(GameTime t);

struct Rgb6 {
    std::uint8_t r = 0, g = 0, b = 0;  // 0..63 each
    bool operator==(const Rgb6&) const = default;
};

struct ScreenModel {
    DisplayMode mode = DisplayMode::Text80;
    int width = 0, height = 0;              // 0 x 0 in Text80: drawing is a no-op
    std::vector<std::uint8_t> pixels;       // width * height palette indices
    std::array<Rgb6, 256> palette{};
    int cell_height = 8;                    // 16 in Graphics640
    int text_rows = 25, text_columns = 40;
    int text_row = 1, text_column = 1;      // next character cell, from 1
    int text_color = 15;
    // Clip rectangle in screen pixels (inclusive) and the origin that
    // coordinates are offset by (0, 0 unless the view is relative).
    int view_x1 = 0, view_y1 = 0, view_x2 = -1, view_y2 = -1;
    int origin_x = 0, origin_y = 0;
    double last_x = 0, last_y = 0;          // in view coordinates
    // Bumped on every change, so a backend can tell what to present.
    std::uint64_t pixel_version = 0, palette_version = 0, mode_version = 0;
};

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

constexpr std::size_t kKeyQueueCapacity = 15;
constexpr std::size_t kMaxWaitingTones = 38;

// What the disk gave for the settings file: its first bytes, or why not.
// More is never read: the parse needs a few hundred bytes, and a file that
// is huge or endless must not hold the game up.
constexpr std::size_t kSettingsReadLimit = std::size_t{256} << 10;
struct SettingsRead {
    std::string error;               // the fatal report's text, "" when read
    std::string bytes;               // at most kSettingsReadLimit of them
    bool cut = false;                // the file went on beyond them
};

// The only two places where the settings file meets the disk. A replay can
// record what they answered and answer in their place when played back.
struct SettingsDisk {
    SettingsRead (*read)(const std::string& name);
    // Replaces the file's content with `bytes` whole, or leaves it as it
    // was; returns "" or the fatal report's text.
    std::string (*write)(const std::string& name, const std::string& bytes);
};
extern const SettingsDisk real_settings_disk;  // platform/files/settings_disk.cpp

struct SettingsFile {
    bool open = false;
    bool writing = false;
    std::string name;                // the name the game asked for
    SettingsRead read;               // reading: what the disk gave
    std::size_t at = 0;              // next byte of read.bytes
    std::int64_t line = 1;           // the line of that byte, for reports
    std::string written;             // writing: what close_file puts on disk
};

enum class ReplayMode { Off, Recording, Watching, Checking };

// A replay being written or played (platform/replay/replay.h).
struct ReplaySession {
    ReplayMode mode = ReplayMode::Off;
    std::string name;                // the file, for messages
    std::string game_version;        // this game's
    int fd = -1;                     // recording: written record by record
    std::size_t written = 0;         // recording: bytes so far
    std::string bytes;               // playback: the whole file, checked
    std::size_t next = 0;            // playback: offset of the record after `head`
    ReplayRecord head;               // playback: the next thing the game must do
    int head_index = 0;              // its number in the file
    const char* place = "start-up";  // the screen the game is on, for messages
    bool numbers_rounds = false;     // ... one whose rounds are named
    int rounds_here = 0;             // playback: rounds checked on it
    int last_round = 0;              // playback: the number of the last round checked
    bool checked = false;            // playback: a key, round or save of the recording was met
    int hold_status = 0;             // watching: what leaving at the note ends with
    std::string closed_unmatched;    // playback: why the moment the window was closed did not match
    // playback on the twin: polls in a row that found nothing and changed nothing
    std::uint64_t quiet_polls = 0, quiet_mark = 0;
    GameTime quiet_at = 0;
    std::uint64_t history = 0;       // every screen cleared so far, in one number
    bool paused = false, fast = false, stop = false;  // watching: the viewer's keys
    std::string note;                // watching: what the overlay says at the end
    const SettingsDisk* disk_below = nullptr;  // the settings disk the replay stands in front of
};

struct Backend;
const Backend* default_backend();  // platform/machine/backend.h

struct Machine {
    const Backend* backend = default_backend();
    ScreenModel screen;
    std::deque<std::string> keys;    // type-ahead, at most 15
    ToneQueue tones;
    GameTime now = 0;
    std::uint64_t polls = 0;         // keyboard polls so far: when each key was read
    std::uint64_t random_state = 0x853c49e6748fea9bULL;
    std::deque<double> scripted_random;  // tests: next_random returns these first
    std::optional<double> fixed_clock;   // tests: seconds_since_midnight reads this
    SettingsFile file;
    const SettingsDisk* settings_disk = &real_settings_disk;
    Input input;                     // steering keys, pads, the pause
    Overlay overlay;                 // laid over the picture by the presenter
    bool fatal_report_to_stderr = true;  // headless::quiet_fatal_reports turns it off
    ReplaySession replay;
    std::vector<std::string> missing_file_hint;  // set_missing_file_hint, platform/files/player_folder.h
    bool in_fatal_report = false;        // every way out now ends with status 1
};

extern Machine machine;

// Core helpers the backends use.
void push_key(std::string key);      // drops the key when 15 already wait
void load_default_palette(std::array<Rgb6, 256>& palette);
std::uint32_t rgb6_to_rgb8(Rgb6 c);  // 0x00RRGGBB, each v becomes (v << 2) | (v >> 4)
// Drops finished tones from the front of the schedule.
void retire_tones(GameTime now);
// A way out that the user or the system asked for (the close button, a stop
// signal): status 0, but 1 while a fatal report is on show.
[[noreturn]] void end_on_request();
// Ends the program so when SIGTERM, SIGINT or SIGHUP came since the last look.
void end_if_stop_signalled();
// Readable once a stop signal came, for waits outside the game's own.
int stop_signal_fd();
