// Records the regression replays: scripted sessions on the headless twin,
// each with its own settings, a fixed start-up clock and keys at fixed game
// times, each ended by the game itself. Run through tools/record-replays to
// accept a change that is meant to alter what the game does; with nothing
// changed it writes the same bytes again.
//
//   record_replays FOLDER [NAME ...]
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "game/state.h"
#include "platform/headless.h"
#include "platform/replay.h"
#include "shell/shell.h"
#include "shell/version.h"

namespace {

const std::string kDown("\0P", 2), kUp("\0H", 2), kRight("\0M", 2), kLeft("\0K", 2);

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
            for (const int v : values) s += (s.empty() ? "" : ",") + std::to_string(v);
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

struct Session {
    std::string name;
    Settings settings;
    double clock;  // seconds since midnight at start-up: the seed
    Script script;
    int rounds;    // the round ends it must hold
    bool every_field;
};

// The intro has ended and the main menu waits, cursor on Start Game.
constexpr double kMenu = 10;

Session two_players() {
    Session s{"two_players", {}, 37000.25, {}, 3, false};
    s.settings.rounds = 3;
    Script& k = s.script;
    k.at(kMenu).press("\r").wait(0.5).type("Ann").press("\r").wait(0.3).type("Bob").press("\r");
    // Each round: steer a little after the countdown, then press on through
    // the end of the round and the standings.
    for (int round = 0; round < 3; ++round) {
        k.wait(5.0);
        k.press("q").wait(0.4).press("b").wait(0.6).press("w").wait(0.3).press("N").wait(0.5);
        k.press(round == 1 ? "Q" : "n").wait(0.2).press("W");
        k.wait(4.0).press(" ", 4, 1.0);
    }
    k.wait(2.0).quit_from_main_menu();
    return s;
}

Session four_computers() {
    Session s{"four_computers_all_fields", {}, 12345.5, {}, 40, true};
    s.settings = Settings{};
    for (int& m : s.settings.modes) m = 2;
    s.settings.speed = 10;
    s.settings.rounds = 40;
    s.settings.walls = 1;
    s.settings.grid = 0;
    Script& k = s.script;
    k.at(kMenu).press("\r");
    // Space ends every round and every standings screen; play ignores it.
    k.press(" ", 40 * 10, 1.0);
    k.wait(2.0).quit_from_main_menu();
    return s;
}

Session every_menu() {
    Session s{"every_menu_save_load", {}, 3600.0, {}, 0, false};
    Script& k = s.script;
    k.at(kMenu).press(kDown).press("\r");                       // Change Setup
    k.press("\r").press(kDown).press("\r", 2);                  // cycle modes
    k.press(kDown, 3).press(kRight).press(kLeft, 2).press("\r"); // speed delay
    k.press(kDown).press(kRight, 2).press(kLeft).press("\r");    // rounds
    for (int row = 11; row <= 15; ++row) k.press(kDown).press("\r");
    k.press(kDown).press("\r");                                 // Configure Colors
    k.press("R", 3).press("g").press("B", 2).press(kDown, 3).press("r").press("G");
    k.press(kDown, 5).press("\r");                              // Quit to Config Menu
    k.press(kDown).press("\r");                                 // Specify Race Track
    k.press("\r").press(kDown, 4).press("\r").press(kDown, 3).press("\r");
    k.press(kDown, 5).press("\r");                              // Quit to Config Menu
    k.press(kDown).press("\r");                                 // Save Config
    k.press(kUp, 13).press("\r").press(kDown, 13);              // a change not saved
    k.press(kDown).press("\r");                                 // Load Config
    k.press(kDown).press("\r");                                 // Quit Main Menu
    k.press(kDown).press("\r");                                 // Info Screen
    for (int page = 11; page <= 14; ++page) k.press("\r").wait(0.5).press(" ", 6, 0.6).press(kDown);
    k.press("\r");                                              // Quit to Main Menu
    k.press(kDown).press("\r");                                 // Quit to DOS
    return s;
}

Session esc_at_standings() {
    Session s{"esc_at_the_standings", {}, 72000.75, {}, 1, false};
    s.settings.modes[1] = 2;
    s.settings.rounds = 5;
    Script& k = s.script;
    k.at(kMenu).press("\r").wait(0.5).type("Eve").press("\r");
    // Just after the countdown Eve turns right twice, into her own trail.
    k.wait(4.05).press("w", 2, 0.05);
    k.wait(2.5).press(" ").wait(1.5).press("\x1b");
    k.wait(1.5).quit_from_main_menu();
    return s;
}

// The field of every round, from playbacks stopped just before each round ends.
std::set<int> fields_played(const std::string& bytes) {
    // Their round lines are of no interest here.
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    std::freopen("/dev/null", "w", stdout);
    std::set<int> fields;
    ReplayRecord header;
    std::size_t offset = 0;
    ReplayError error;
    if (!check_replay(bytes, header, offset, error)) return fields;
    for (int index = 2;; ++index) {
        ReplayRecord r;
        if (!decode_record(bytes, offset, index, r, error) || r.kind == RecordKind::None) break;
        if (r.kind != RecordKind::Checkpoint) continue;
        headless::reset();
        reset_game_state();
        std::string ignored;
        start_playback_of(bytes, "replay", ReplayMode::Checking, kGameVersion, ignored);
        headless::set_time_limit(r.time - 1);
        try {
            start_up();
        } catch (const headless::TimeLimitReached&) {
            fields.insert(game.round_field);
        } catch (const headless::ProgramEnd&) {
        }
    }
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    return fields;
}

int rounds_in(const std::string& bytes) {
    ReplayRecord header;
    std::size_t offset = 0;
    ReplayError error;
    int rounds = 0;
    if (!check_replay(bytes, header, offset, error)) return -1;
    for (int index = 2;; ++index) {
        ReplayRecord r;
        if (!decode_record(bytes, offset, index, r, error) || r.kind == RecordKind::None) break;
        rounds += r.kind == RecordKind::Checkpoint;
    }
    return rounds;
}

std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Records one session into folder/NAME.replay; false with a reason on stderr.
bool record(const Session& s, const std::filesystem::path& folder) {
    const std::filesystem::path out = std::filesystem::absolute(folder / (s.name + ".replay"));
    const std::filesystem::path home = std::filesystem::current_path();
    const std::filesystem::path scratch = std::filesystem::temp_directory_path() / ("strandor-rec-" + s.name);
    std::filesystem::remove_all(scratch);
    std::filesystem::create_directories(scratch);
    std::filesystem::current_path(scratch);
    std::ofstream(scratch / "STRANDOR.CFG", std::ios::binary) << s.settings.file();

    headless::reset();
    reset_game_state();
    headless::quiet_fatal_reports();
    headless::script_clock(s.clock);
    for (const Press& p : s.script.presses)
        headless::schedule_key(static_cast<GameTime>(p.at * kUnitsPerSecond), p.key);
    headless::set_time_limit(static_cast<GameTime>((s.script.t + 60) * kUnitsPerSecond));
    std::string error;
    int status = -1;
    if (!start_recording(out.string(), kGameVersion, error)) {
        std::fprintf(stderr, "%s: %s\n", s.name.c_str(), error.c_str());
        return false;
    }
    try {
        start_up();
    } catch (const headless::ProgramEnd& end) {
        status = end.status;
    } catch (const headless::TimeLimitReached&) {
    }
    headless::reset();
    std::filesystem::current_path(home);
    std::filesystem::remove_all(scratch);

    const std::string bytes = read_all(out.string());
    const int rounds = rounds_in(bytes);
    if (status != 0 || rounds != s.rounds) {
        std::fprintf(stderr, "%s: the script went astray: exit status %d, %d rounds (wanted 0 and %d)\n",
                     s.name.c_str(), status, rounds, s.rounds);
        return false;
    }
    if (s.every_field && fields_played(bytes).size() != kFieldCount) {
        std::fprintf(stderr, "%s: only %zu of the %d fields came up: try another clock\n", s.name.c_str(),
                     fields_played(bytes).size(), kFieldCount);
        return false;
    }
    std::printf("%s: %zu bytes, %d rounds\n", out.string().c_str(), bytes.size(), rounds);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: record_replays FOLDER [NAME ...]\n");
        return 2;
    }
    const std::vector<Session> sessions = {two_players(), four_computers(), every_menu(), esc_at_standings()};
    bool ok = true;
    for (const Session& s : sessions) {
        bool wanted = argc == 2;
        for (int i = 2; i < argc; ++i) wanted = wanted || s.name == argv[i];
        if (wanted) ok = record(s, argv[1]) && ok;
    }
    return ok ? 0 : 1;
}
