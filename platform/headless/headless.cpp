// The headless twin: game time is its only clock, so every wait returns at
// once and a whole match runs in milliseconds exactly as it would on screen.
#include "platform/headless/headless.h"

#include <algorithm>
#include <csignal>
#include <utility>

#include "platform/files/fatal_report.h"
#include "platform/files/files.h"
#include "platform/input/input.h"
#include "platform/machine/ends.h"
#include "platform/machine/pacer.h"
#include "platform/machine/random.h"
#include "platform/machine/test_seam.h"
#include "platform/present/overlay.h"
#include "platform/replay/replay.h"
#include "platform/sound/tone_queue.h"

namespace {

constexpr GameTime kDefaultLimit = 3600 * kUnitsPerSecond;

struct ScheduledKey {
    GameTime at;
    std::string key;
};

struct Twin {
    std::vector<ScheduledKey> keys;  // by arrival time, ties in the order scheduled
    GameTime signal_at = 0;
    int signal = 0;                  // to raise once game time reaches signal_at; 0 for none
    GameTime limit = kDefaultLimit;
    std::vector<headless::ToneRecord> tones;
    std::vector<headless::PaletteWrite> palette_writes;
    std::string fatal_text;
    int presents = 0;
    std::uint64_t waits = 0;
    bool keep_logs = true;
    // The screen's versions when presents last went up; a difference from the current ones means a
    // frame is still owed.
    std::uint64_t shown_pixels = 0, shown_palette = 0, shown_mode = 0;
    bool has_screen = false;
};

Twin twin;

// The list is sorted by time, so the keys due form its front: with keys at 5, 10 and 20 and the
// clock at 10, the first two go out and the last stays.
void deliver_keys() {
    auto due = std::find_if(twin.keys.begin(), twin.keys.end(),
                            [](const ScheduledKey& k) { return k.at > machine::clock.now; });
    for (auto it = twin.keys.begin(); it != due; ++it) ::push_key(std::move(it->key));
    twin.keys.erase(twin.keys.begin(), due);
}

// Counts at most one frame per wait, however many refresh boundaries the wait crosses. A change
// that has not reached its boundary leaves the shown versions alone, so a later wait still finds
// it.
void present_if_due(GameTime from) {
    const ScreenModel& s = machine::screen;
    const bool changed = s.pixel_version != twin.shown_pixels || s.palette_version != twin.shown_palette ||
                         s.mode_version != twin.shown_mode;
    if (!changed || refresh_boundary_after(from) > machine::clock.now) return;
    ++twin.presents;
    twin.shown_pixels = s.pixel_version;
    twin.shown_palette = s.palette_version;
    twin.shown_mode = s.mode_version;
}

// The clock moves first because the steps after it read it, and max keeps it from running
// backwards when target has already passed. The signal and the limit come last, so keys, frames
// and tones are up to date when a handler runs or the exception leaves.
void advance(GameTime target, WaitKind) {
    const GameTime from = machine::clock.now;
    ++twin.waits;
    machine::clock.now = std::max(from, target);
    deliver_keys();
    present_if_due(from);
    retire_tones(machine::clock.now);
    // Cleared before it is raised, so a handler that waits again does not raise it twice.
    if (twin.signal && machine::clock.now >= twin.signal_at) std::raise(std::exchange(twin.signal, 0));
    if (machine::clock.now > twin.limit) throw headless::TimeLimitReached{};
}

void display_mode_changed() {
    if (machine::screen.mode != DisplayMode::Text80) twin.has_screen = true;
}

void palette_written(int index, const Rgb6& color) {
    if (twin.keep_logs) twin.palette_writes.push_back({machine::clock.now, index, color});
}

void tone_scheduled(const Tone& tone) {
    if (twin.keep_logs) twin.tones.push_back({tone.frequency, tone.start, tone.sound_end, tone.end, tone.foreground});
}

bool has_screen() { return twin.has_screen; }

// The text is kept for fatal_text(); a key that is already queued is only noticed here, not taken.
bool fatal_report(const std::string& text) {
    twin.fatal_text = text;
    // Never waits for a key that is not already there.
    return twin.has_screen && !machine::keys.empty();
}

// An exception in place of a real exit: the process lives on, and whoever runs the game can catch
// it and read the status.
void exit_program(int status) { throw headless::ProgramEnd{status}; }

}  // namespace

const Backend headless_backend = {advance, display_mode_changed, palette_written, tone_scheduled,
                                  has_screen, fatal_report, exit_program};

namespace headless {

// Every subsystem's state, each where its folder declares it: a state
// added to the machine is added here too.
void reset() {
    // Comes before the replay state and its hooks are overwritten below.
    stop_replay();
    machine::clock = {};
    machine::pacer = {};
    machine::random = {};
    machine::in_fatal_report = false;
    machine::test_seam = {};
    machine::screen = {};
    machine::tones = {};
    machine::keys = {};
    machine::input = {};
    machine::file = {};
    machine::settings_disk = &real_settings_disk;
    machine::missing_file_hint = {};
    machine::overlay = {};
    machine::replay = {};
    machine::replay_hooks = &no_replay;
    use_backend(headless_backend);
    twin = Twin{};
}

void push_key(std::string key) { ::push_key(std::move(key)); }

void push_text(std::string_view characters) {
    for (char c : characters) ::push_key(std::string(1, c));
}

// Inserting behind keys of equal time keeps ties in order and the list sorted, as deliver_keys
// needs: among 5, 10, 10 and 20, a new 10 goes just before the 20. A time already past arrives
// with the next wait, not at once.
void schedule_key(GameTime at, std::string key) {
    auto after = std::upper_bound(twin.keys.begin(), twin.keys.end(), at,
                                  [](GameTime t, const ScheduledKey& k) { return t < k.at; });
    twin.keys.insert(after, {at, std::move(key)});
}

// Holds one signal at a time: a second call replaces the first, and signal 0 cancels it.
void schedule_signal(GameTime at, int signal) {
    twin.signal_at = at;
    twin.signal = signal;
}

void set_time_limit(GameTime limit) { twin.limit = limit; }

void script_random(std::vector<double> values) {
    machine::test_seam.scripted_random.insert(machine::test_seam.scripted_random.end(), values.begin(), values.end());
}

// A reference to the live log: it grows as tones are scheduled and reset() empties it, so copy it
// to keep a result.
const std::vector<ToneRecord>& tone_log() { return twin.tones; }
const std::vector<PaletteWrite>& palette_log() { return twin.palette_writes; }
GameTime now() { return machine::clock.now; }
const std::string& fatal_text() { return twin.fatal_text; }
void quiet_fatal_reports(bool quiet) { machine::test_seam.quiet_fatal_reports = quiet; }
int presents() { return twin.presents; }
std::uint64_t waits() { return twin.waits; }
void keep_logs(bool keep) { twin.keep_logs = keep; }

}  // namespace headless
