// A whole session on the headless twin, from start-up to the program's end:
// keys pressed at set moments of game time, recorded to a replay or played
// back from one. Used by the replay tests and by record_replays.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "platform/files/files.h"
#include "platform/headless/headless.h"
#include "platform/machine/backend.h"
#include "platform/machine/build_info.h"
#include "platform/machine/game_time.h"
#include "platform/machine/test_seam.h"
#include "platform/replay/replay.h"
#include "shell/shell.h"
#include "state/state.h"

namespace scripted {

inline const std::string kDown("\0P", 2), kUp("\0H", 2), kRight("\0M", 2), kLeft("\0K", 2);

// The intro has ended and the main menu waits, cursor on Start Game.
constexpr double kMenu = 10;

struct Press {
    double at;  // seconds of game time
    std::string key;
};

// Keys in order, a steady gap apart, as a person at the keyboard.
struct Script {
    double t = 0;
    std::vector<Press> presses;

    Script& at(double seconds) {
        t = seconds;
        return *this;
    }
    Script& wait(double seconds) {
        t += seconds;
        return *this;
    }
    Script& press(const std::string& key, int times = 1, double gap = 0.3) {
        for (int i = 0; i < times; ++i) {
            presses.push_back({t, key});
            t += gap;
        }
        return *this;
    }
    Script& type(const std::string& text) {
        for (const char c : text) press(std::string(1, c), 1, 0.15);
        return *this;
    }
    // Main menu from Start Game to Quit to DOS.
    Script& quit_from_main_menu() { return press(kDown, 3).press("\r"); }
};

struct Settings {
    int modes[4] = {1, 1, 0, 0};
    int speed = 100, rounds = 3, sound = 1, walls = 0, self_hit = 1, marker = 1, grid = 1;
    int tracks[12] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

    std::string file() const {
        auto line = [](std::initializer_list<int> values) {
            std::string s;
            for (const int v : values) {
                if (!s.empty()) s += ',';
                s += std::to_string(v);
            }
            return s + "\r\n";
        };
        std::string f = line({modes[0], modes[1], modes[2], modes[3]});
        f += line({speed, rounds, sound, walls, self_hit, marker, grid});
        const int colors[8][3] = {{63, 20, 20}, {20, 63, 20}, {20, 40, 63}, {63, 63, 20},
                                  {10, 10, 25}, {40, 40, 50}, {50, 30, 10}, {63, 63, 63}};
        for (const auto& c : colors) f += line({c[0], c[1], c[2]});
        f += line({tracks[0], tracks[1], tracks[2], tracks[3], tracks[4], tracks[5]});
        f += line({tracks[6], tracks[7], tracks[8], tracks[9], tracks[10], tracks[11]});
        return f;
    }
};

inline std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every record of a replay, the header first; none if it does not read.
inline std::vector<ReplayRecord> records_of(const std::string& bytes) {
    std::vector<ReplayRecord> records;
    ReplayRecord r;
    std::size_t offset = 0;
    ReplayError e;
    if (!check_replay(bytes, r, offset, e)) return records;
    records.push_back(r);
    while (decode_record(bytes, offset, 0, r, e) && r.kind != RecordKind::None) records.push_back(r);
    return records;
}

struct Ended {
    int status = -1;     // the program's exit status; -1 if it never ended
    std::string output;  // what it printed on standard output
};

// Runs start-up on a fresh twin to the program's end, or to `limit` of game time.
inline Ended run_session(const Script& script, GameTime limit) {
    for (const Press& p : script.presses)
        headless::schedule_key(static_cast<GameTime>(p.at * kUnitsPerSecond), p.key);
    headless::set_time_limit(limit);
    Ended ended;
    try {
        start_up();
    } catch (const headless::ProgramEnd& end) {
        ended.status = end.status;
    } catch (const headless::TimeLimitReached&) {
    }
    return ended;
}

inline void fresh_twin() {
    headless::reset();
    reset_game_state();
    headless::quiet_fatal_reports();
}

// Records the session into `path`, over an earlier replay there (in the
// working directory's STRANDOR.CFG, whatever it holds, or through `disk`; on
// the twin or on `backend`); the clock at start-up gives the seed.
inline Ended record(const Script& script, double clock, const std::string& path,
                    const SettingsDisk* disk = nullptr, const Backend* backend = nullptr) {
    fresh_twin();
    if (disk) machine::settings_disk = disk;
    if (backend) machine::backend = backend;
    machine::test_seam.fixed_clock = clock;
    std::string error;
    if (!start_recording(path, kProgramVersion, true, error)) return {-1, error};
    return run_session(script, static_cast<GameTime>((script.t + 60) * kUnitsPerSecond));
}

// Checks a replay as --check does, with `script` typed at the keyboard
// meanwhile; a limit of game time stops it early.
inline Ended check(const std::string& bytes, const Script& script = {},
                   GameTime limit = 24 * 3600 * kUnitsPerSecond) {
    fresh_twin();
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    std::FILE* capture = std::tmpfile();
    dup2(fileno(capture), STDOUT_FILENO);
    std::string error;
    Ended ended{2, ""};
    if (start_playback_of(bytes, "replay", ReplayMode::Checking, kProgramVersion, error))
        ended = run_session(script, limit);
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    std::rewind(capture);
    char chunk[4096];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, capture)) > 0;) ended.output.append(chunk, n);
    std::fclose(capture);
    if (!error.empty()) ended.output += error;
    return ended;
}

}  // namespace scripted
