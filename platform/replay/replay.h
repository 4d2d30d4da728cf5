// platform/replay/: recording a session and playing one back. Given the
// seed, the settings file as read and the key read at each poll, the game's
// own clock makes everything else follow; a replay holds just those, and at
// the end of every round and of the session a checkpoint of what the game
// showed. It stands above every other part of the core, which calls it only
// through the seams it fills (platform/machine/replay_hooks.h, the settings
// disk); the backends and the program include this, the game never does.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files/files.h"
#include "platform/machine/game_time.h"
#include "platform/machine/replay_hooks.h"
#include "platform/replay/format.h"

struct ScreenModel;

enum class ReplayMode { Off, Recording, Watching, Checking };

// A replay being written or played.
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

namespace machine {
extern ReplaySession replay;
}

// Starts writing a replay of this session to `path` (before start-up): a
// new file, or with `overwrite` an earlier replay there. False with the
// reason when it cannot, or when something else is there: nothing but a
// replay is ever replaced, and only what the player asked to replace.
bool start_recording(const std::string& path, std::string_view game_version, bool overwrite,
                     std::string& error);
// Loads and checks a replay and plays it back from the next start-up:
// Watching at its recorded speed, Checking as fast as the backend runs. False
// with one line naming what is wrong with the file and where.
bool start_playback(const std::string& path, ReplayMode mode, std::string_view game_version, std::string& error);
// The same from bytes already in memory ("name" only for messages).
bool start_playback_of(std::string bytes, const std::string& name, ReplayMode mode, std::string_view game_version,
                       std::string& error);
// Closes a recording without an end record (tests and headless::reset).
void stop_replay();

inline bool replay_playing() {
    return machine::replay.mode == ReplayMode::Watching || machine::replay.mode == ReplayMode::Checking;
}
inline bool replay_recording() { return machine::replay.mode == ReplayMode::Recording; }

// ---- Where a replay stands in for the machine ------------------------------
// A session puts these in the machine's place (platform/machine/replay_hooks.h)
// from its start until stop_replay. Recording writes what the game saw;
// playback gives back what was recorded.
extern const ReplayHooks replay_session_hooks;
double replay_seed(double seed);                    // seed_random
std::string replay_key(std::string typed);          // poll_key, after its wait
void replay_before_advance();                       // every wait, before it: playback only
bool replay_takes_key(const std::string& key);      // push_key: the viewer's keys during playback
bool replay_fatal_report_waits();                  // fatal_report, during playback: on a screen
void replay_session_ends(int status);               // the program ends itself
// The window was closed (`signal` 0) or the program told to end by `signal`.
// During playback that is the viewer leaving, or a check cut short: it never returns then.
void replay_ended_on_request(int status, int signal);
void replay_screen_cleared();                      // clear_screen, set_display_mode: before
int replay_cycle_for_computer(int cycle);          // cycle_for_computer: records or plays back a hand-over

// Screen memory, its mode and the palette in one number.
std::uint64_t screen_hash(const ScreenModel& screen);
// `history` with one more screen's hash folded in.
std::uint64_t chain_hash(std::uint64_t history, std::uint64_t next);

// ---- Between the replay files ----------------------------------------------
void write_record(const ReplayRecord& record);     // record.cpp; a no-op unless recording
// play.cpp
void next_replay_record();                         // the head is used: on to the next
// Playback: the game is about to do what `kind` records, at this poll.
bool replay_head_is(RecordKind kind);
// What the recording has where the game did something else.
std::string recorded_instead();
ReplayRecord record_at_this_poll(RecordKind kind);
[[noreturn]] void replay_diverged(const std::string& what);
[[noreturn]] void replay_matched_to_the_end();
[[noreturn]] void replay_viewer_left();
[[noreturn]] void replay_interrupted(int signal);
void report_replay_round(const ReplayRecord& recorded, bool match);
// Where the game is, in words: "round 2", "the main menu".
std::string replay_place();
// skip.cpp: a poll that found no key, on the twin.
void replay_found_nothing();

// settings.cpp: what stands in front of the settings disk. Recording
// notes each read (the bytes, or why none) and each save (the bytes, or why
// not); playback answers from the recording, never touches the file, and
// checks that a save would have written the same.
extern const SettingsDisk recording_settings_disk;
extern const SettingsDisk replayed_settings_disk;
