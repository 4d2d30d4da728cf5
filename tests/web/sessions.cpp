// A batch of whole sessions on the headless twin, built natively and for the
// browser from this one source: tests/web/run compares the two line by line.
// Each session has settings and a driver of its own, both drawn from its
// number: the intro, menu tours, name prompts, rounds with random turn keys
// at random polls, Esc now and then, the standings and the way out. Per
// session one line holds what a replay of it compares (each round's
// checkpoint and the end); a line says what the batch went through. Then
// the arcs of telling_arcs.cpp.
//   web_sessions [COUNT [FIRST [FOLDER]]]
// With FOLDER each session's replay is kept there as session-N.replay, to
// watch or --check one that differs.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "platform/files/files.h"
#include "platform/headless/headless.h"
#include "platform/input/input.h"
#include "platform/machine/backend.h"
#include "platform/machine/build_info.h"
#include "platform/machine/game_time.h"
#include "platform/machine/test_seam.h"
#include "platform/replay/replay.h"
#include "platform/screen/screen.h"
#include "shell/shell.h"
#include "state/state.h"
#include "telling_arcs.h"

namespace {

const std::string kEnter = "\r", kEsc = "\x1b", kDown("\0P", 2), kUp("\0H", 2), kRight("\0M", 2);

constexpr GameTime at_seconds(double s) { return static_cast<GameTime>(s * kUnitsPerSecond); }

// The driver's own random numbers, apart from the game's.
struct Dice {
    std::uint64_t state;
    std::uint64_t next() {
        std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
    bool chance(int percent) { return below(100) < percent; }
    GameTime gap(double from, double to) {
        return at_seconds(from) + static_cast<GameTime>(next() % static_cast<std::uint64_t>(at_seconds(to - from) + 1));
    }
};

// What the whole batch went through, so a batch that stopped covering
// something says so.
struct Coverage {
    int sessions = 0, rounds = 0, crashes = 0, mass_kills = 0, human_cycles = 0, computer_cycles = 0;
    int names = 0, setup_tours = 0, color_tours = 0, track_tours = 0, saves = 0, loads = 0, info_pages = 0;
    int round_standings = 0, final_standings = 0, abandoned = 0, quits = 0, stuck = 0, limits = 0;
    std::set<int> fields;
};

// One step of a session's plan.
enum class Task {
    MainMenu,   // wait for the main menu
    MoveTo,     // the menu cursor to `row`
    Press,      // `key`
    PageThrough,// info pages until the info menu is back
    Match,      // play until the main menu is back
};

struct Step {
    Task task;
    int row = 0;
    std::string key;
};

struct Driver {
    Dice dice{0};
    std::vector<Step> plan;
    std::size_t next = 0;
    GameTime act_at = 0, step_began = 0, round_began = 0;
    std::string name;             // a name prompt's keys still to type
    bool in_play = false, was_standings = false, esc_in_play = false;
    int last_alive = 0;
    Coverage* seen = nullptr;
};

Driver driver;

struct Stuck {};

bool shows(int row, int column, const std::string& text) {
    return machine::screen.width == 320 && headless::screen_text(row, column, static_cast<int>(text.size())) == text;
}
bool main_menu_shown() { return shows(18, 7, "Start Game") && shows(21, 7, "Quit to DOS"); }
bool name_prompt_shown() { return shows(5, 7, "(Less than 8 Letters)"); }
bool round_standings_shown() { return shows(3, 12, "Winner's Standings"); }
bool final_standings_shown() { return shows(2, 14, "Final Standings"); }
bool info_menu_shown() { return shows(15, 7, "Quit to Main Menu"); }

void press(const std::string& key, double from = 0.15, double to = 0.4) {
    headless::push_key(key);
    driver.act_at = machine::clock.now + driver.dice.gap(from, to);
}

// Turn keys of all four cycles, a lower-case variant now and then, and
// keys that play ignores.
std::string play_key() {
    Dice& d = driver.dice;
    static const char* const kTurns[4][2] = {{"q", "w"}, {"b", "n"}, {"=", "\\"}, {"", ""}};
    std::vector<int> humans;
    for (int c = 1; c <= 4; ++c)
        if (game.cycle_state[c] == Human) humans.push_back(c);
    const int pick = d.below(100);
    if (pick < 8) {
        static const char* const kNoise[] = {"+", "|", "x", " ", "\r", "Q", "W", "B", "N"};
        return kNoise[d.below(9)];
    }
    const int c = pick < 80 && !humans.empty() ? humans[static_cast<std::size_t>(d.below(static_cast<int>(humans.size())))]
                                               : 1 + d.below(4);
    const bool right = d.chance(50);
    if (c == 4) return right ? kRight : kDown;
    return kTurns[c - 1][right];
}

// One look at the match: a name to type, standings to leave, or a round.
bool drive_match() {
    Driver& v = driver;
    Dice& d = v.dice;
    Coverage& seen = *v.seen;
    if (main_menu_shown()) return true;
    const bool prompt = name_prompt_shown(), round_end = round_standings_shown(), last = final_standings_shown();
    if (prompt || round_end || last) v.in_play = false;
    if (!round_end && !last) v.was_standings = false;
    if (prompt) {
        if (v.name.empty()) {
            ++seen.names;
            const int length = d.below(10);  // more than 7 asks again
            for (int i = 0; i < length; ++i) v.name += static_cast<char>("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefgh0123456789 "[d.below(45)]);
            v.name += kEnter;
        }
        press(v.name.substr(0, 1), 0.05, 0.3);
        v.name.erase(0, 1);
        return false;
    }
    if (round_end || last) {
        if (!v.was_standings) {
            ++(last ? seen.final_standings : seen.round_standings);
            v.was_standings = true;
            v.act_at = machine::clock.now + d.gap(0.2, 1.5);
            return false;
        }
        const bool abandon = round_end && d.chance(8);
        seen.abandoned += abandon;
        press(abandon ? kEsc : d.chance(70) ? " " : "x");
        return false;
    }
    if (!v.in_play) {
        v.in_play = true;
        v.round_began = machine::clock.now;
    }
    if (game.alive_count >= 2) seen.fields.insert(game.round_field);
    // A round of computer cycles could go on for long: Esc ends it.
    if (machine::clock.now - v.round_began > at_seconds(90) || d.chance(1)) {
        v.esc_in_play = true;
        v.round_began = machine::clock.now;
        press(kEsc, 0.05, 1.0);
        return false;
    }
    // Taken one by one: the order in which arguments are worked out is not fixed.
    const std::string key = play_key();
    press(key, 0.0, d.chance(30) ? 2.0 : 0.3);
    return false;
}

// Moves the cursor one row at a time, reading where the menu put it.
bool move_to(int row) {
    if (game.menu_row == row) return true;
    press(row > game.menu_row ? kDown : kUp, 0.08, 0.25);
    return false;
}

bool act(const Step& step) {
    switch (step.task) {
    case Task::MainMenu: return main_menu_shown();
    case Task::MoveTo: return move_to(step.row);
    case Task::Press: press(step.key); return true;
    case Task::PageThrough:
        if (info_menu_shown()) return true;
        press(" ", 0.2, 0.6);
        return false;
    case Task::Match: return drive_match();
    }
    return true;
}

void count_crashes() {
    Driver& v = driver;
    const int alive = game.alive_count;
    if (alive == v.last_alive - 1) ++v.seen->crashes;
    if (alive < v.last_alive - 1 && v.esc_in_play) {
        ++v.seen->mass_kills;
        v.esc_in_play = false;
    }
    v.last_alive = alive;
}

void drive(GameTime target, WaitKind kind) {
    headless_backend.advance(target, kind);
    count_crashes();
    Driver& v = driver;
    if (machine::clock.now < v.act_at || !machine::keys.empty() || v.next >= v.plan.size()) return;
    if (act(v.plan[v.next])) {
        ++v.next;
        v.step_began = machine::clock.now;
        if (machine::clock.now >= v.act_at) v.act_at = machine::clock.now + v.dice.gap(0.1, 0.3);
    } else if (machine::clock.now - v.step_began > at_seconds(v.plan[v.next].task == Task::Match ? 3600 : 120)) {
        throw Stuck{};
    }
}

// ---- plans and settings --------------------------------------------------------

void add(std::vector<Step>& plan, Task task, int row = 0, std::string key = {}) {
    plan.push_back({task, row, std::move(key)});
}
void choose(std::vector<Step>& plan, int row) {
    add(plan, Task::MoveTo, row);
    add(plan, Task::Press, 0, kEnter);
}

// Change Setup and back: modes, switches, a step of speed or rounds, the
// colour and track menus, a save or a load.
void setup_tour(std::vector<Step>& plan, Dice& d, Coverage& seen) {
    ++seen.setup_tours;
    choose(plan, 19);
    for (int n = d.below(4); n > 0; --n) {
        const int pick = d.below(6);
        if (pick == 0) {
            choose(plan, 5 + d.below(4));  // a cycle's mode
        } else if (pick == 1) {
            choose(plan, 11 + d.below(5));  // a switch
        } else if (pick == 2) {
            const bool speed = d.chance(50);  // speed +1 or +10, or one round more
            add(plan, Task::MoveTo, speed ? 9 : 10);
            add(plan, Task::Press, 0, speed && d.chance(50) ? kEnter : kRight);
        } else if (pick == 3) {
            ++seen.color_tours;
            choose(plan, 16);
            for (int k = d.below(5); k > 0; --k) {
                add(plan, Task::MoveTo, 9 + d.below(8));
                add(plan, Task::Press, 0, std::string(1, "RGBrgb"[d.below(6)]));
            }
            choose(plan, 17);
        } else if (pick == 4) {
            ++seen.track_tours;
            choose(plan, 17);
            for (int k = d.below(3); k > 0; --k) choose(plan, 5 + d.below(12));
            choose(plan, 17);
        } else {
            const bool save = d.chance(50);
            ++(save ? seen.saves : seen.loads);
            choose(plan, save ? 18 : 19);
        }
    }
    choose(plan, 20);
    add(plan, Task::MainMenu);
}

void info_tour(std::vector<Step>& plan, Dice& d, Coverage& seen) {
    choose(plan, 20);
    for (int n = 1 + d.below(2); n > 0; --n) {
        ++seen.info_pages;
        choose(plan, 11 + d.below(4));
        add(plan, Task::PageThrough);
    }
    choose(plan, 15);
    add(plan, Task::MainMenu);
}

std::string settings_file(Dice& d, Coverage& seen) {
    auto line = [](const std::vector<int>& values) {
        std::string s;
        for (const int v : values) s += (s.empty() ? "" : ",") + std::to_string(v);
        return s + "\r\n";
    };
    std::vector<int> modes(4);
    for (int& m : modes) {
        m = d.chance(20) ? Off : d.chance(50) ? Human : Cpu;
        seen.human_cycles += m == Human;
        seen.computer_cycles += m == Cpu;
    }
    static const int kSpeeds[] = {1, 2, 3, 5, 8, 15, 30, 60, 100};
    std::string f = line(modes);
    f += line({kSpeeds[d.below(9)], 1 + d.below(4), d.below(2), d.below(2), d.below(2), d.below(2), d.below(2)});
    for (int slot = 0; slot < 8; ++slot) f += line({d.below(64), d.below(64), d.below(64)});
    std::vector<int> tracks(12, 1);
    if (d.chance(15))
        for (int& t : tracks) t = d.below(2);
    f += line({tracks.begin(), tracks.begin() + 6});
    f += line({tracks.begin() + 6, tracks.end()});
    return f;
}

// The settings file lives in memory: a batch touches no folder of the user's.
std::string settings_bytes;

SettingsRead read_settings(const std::string&) { return {"", settings_bytes, false}; }
std::string write_settings(const std::string&, const std::string& bytes) {
    settings_bytes = bytes;
    return "";
}
const SettingsDisk memory_disk = {read_settings, write_settings};

std::string hex(std::uint64_t v) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
    return text;
}

// The checkpoints and the end of the replay just written, in one line.
std::string summary(const std::string& bytes, Coverage& seen) {
    ReplayRecord r;
    ReplayError error;
    std::size_t offset = 0;
    if (!check_replay(bytes, r, offset, error)) return "no replay: " + error.what;
    std::string line;
    while (decode_record(bytes, offset, 0, r, error) && r.kind != RecordKind::None) {
        if (r.kind == RecordKind::Checkpoint) {
            ++seen.rounds;
            line += "C" + std::to_string(r.round) + " t" + std::to_string(r.time) + " p" + std::to_string(r.poll) +
                    " s" + std::to_string(r.scores[0]) + "," + std::to_string(r.scores[1]) + "," +
                    std::to_string(r.scores[2]) + "," + std::to_string(r.scores[3]) + " " + hex(r.hash) + " " +
                    hex(r.history) + "; ";
        } else if (r.kind == RecordKind::End) {
            line += "E" + std::to_string(r.status) + " t" + std::to_string(r.time) + " p" + std::to_string(r.poll) +
                    " " + hex(r.hash) + " " + hex(r.history);
        }
    }
    return line;
}

std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string play_session(int number, const std::string& replay, Coverage& seen) {
    headless::reset();
    reset_game_state();
    headless::quiet_fatal_reports();
    headless::keep_logs(false);
    static Backend backend = headless_backend;
    backend.advance = drive;
    use_backend(backend);

    Dice dice{0x5eed0000ULL + static_cast<std::uint64_t>(number)};
    settings_bytes = settings_file(dice, seen);
    machine::settings_disk = &memory_disk;
    machine::test_seam.fixed_clock = static_cast<double>(dice.below(86400 * 100)) / 100;

    std::vector<Step> plan;
    add(plan, Task::MainMenu);
    for (int n = 1 + dice.below(2); n > 0; --n) {  // one match or two, menus in between
        if (dice.chance(30)) setup_tour(plan, dice, seen);
        if (dice.chance(20)) info_tour(plan, dice, seen);
        choose(plan, 18);
        add(plan, Task::Match);
    }
    add(plan, Task::MoveTo, 21);
    add(plan, Task::Press, 0, kEnter);

    driver = Driver{};
    driver.dice = dice;
    driver.plan = std::move(plan);
    driver.seen = &seen;

    std::string error, ending;
    if (!start_recording(replay, kProgramVersion, /*overwrite=*/true, error)) return "cannot record: " + error;
    headless::set_time_limit(at_seconds(4 * 3600));
    try {
        start_up();
    } catch (const headless::ProgramEnd& end) {
        seen.quits += end.status == 0;
    } catch (const headless::TimeLimitReached&) {
        ++seen.limits;
        ending = " (time limit)";
    } catch (const Stuck&) {
        ++seen.stuck;
        ending = " (stuck at step " + std::to_string(driver.next) + ")";
    }
    stop_replay();
    ++seen.sessions;
    return summary(read_all(replay), seen) + ending;
}

}  // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 40;
    const int first = argc > 2 ? std::atoi(argv[2]) : 1;
    const char* folder = std::getenv("TMPDIR");
    std::string scratch = std::string(folder && *folder ? folder : "/tmp") + "/strandor-sessions-XXXXXX";
    if (!mkdtemp(scratch.data())) {
        std::perror("web_sessions: a scratch folder for the replays");
        return 2;
    }
    // A recording makes its file new, or replaces only an earlier replay.
    const std::string replay = scratch + "/session.replay";
    Coverage seen;
    for (int n = first; n < first + count; ++n) {
        std::printf("session %d: %s\n", n, play_session(n, replay, seen).c_str());
        if (argc > 3) std::rename(replay.c_str(), (std::string(argv[3]) + "/session-" + std::to_string(n) + ".replay").c_str());
    }
    unlink(replay.c_str());
    rmdir(scratch.c_str());
    std::string fields;
    for (const int f : seen.fields) fields += (fields.empty() ? "" : ",") + std::to_string(f);
    std::printf("covered: sessions %d, rounds %d, fields %s, crashes %d, mass kills %d, human cycles %d, "
                "computer cycles %d, names %d, setup tours %d, colour tours %d, track tours %d, saves %d, "
                "loads %d, info pages %d, round standings %d, final standings %d, abandoned %d, quits %d, "
                "stuck %d, time limits %d\n",
                seen.sessions, seen.rounds, fields.c_str(), seen.crashes, seen.mass_kills, seen.human_cycles,
                seen.computer_cycles, seen.names, seen.setup_tours, seen.color_tours, seen.track_tours, seen.saves,
                seen.loads, seen.info_pages, seen.round_standings, seen.final_standings, seen.abandoned, seen.quits,
                seen.stuck, seen.limits);
    print_telling_arcs();
    std::printf("web_sessions: done\n");
    return 0;
}
