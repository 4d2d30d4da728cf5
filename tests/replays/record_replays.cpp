// Records the regression replays: scripted sessions on the headless twin,
// each with its own settings, a fixed start-up clock and keys at fixed game
// times, each ended by the game itself. Run through tools/record-replays to
// accept a change that is meant to alter what the game does; with nothing
// changed it writes the same bytes again.
//
//   record_replays FOLDER [NAME ...]
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "support/scripted_session.h"

namespace {

using namespace scripted;

struct Session {
    std::string name;
    Settings settings;
    double clock;  // seconds since midnight at start-up: the seed
    Script script;
    int rounds;    // the round ends it must hold
    bool every_field;
};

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
    std::set<int> fields;
    for (const ReplayRecord& r : records_of(bytes)) {
        if (r.kind != RecordKind::Checkpoint) continue;
        check(bytes, {}, r.time - 1);
        fields.insert(game.round_field);
    }
    return fields;
}

int rounds_in(const std::string& bytes) {
    int rounds = 0;
    for (const ReplayRecord& r : records_of(bytes)) rounds += r.kind == RecordKind::Checkpoint;
    return rounds;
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
    // Recorded beside its settings, and put in place only once it is right.
    const Ended ended = scripted::record(s.script, s.clock, "session.replay");
    headless::reset();
    const std::string bytes = read_all("session.replay");
    std::filesystem::current_path(home);
    std::filesystem::remove_all(scratch);

    const int rounds = rounds_in(bytes);
    if (ended.status != 0 || rounds != s.rounds) {
        std::fprintf(stderr, "%s: the script went astray: exit status %d, %d rounds (wanted 0 and %d) %s\n",
                     s.name.c_str(), ended.status, rounds, s.rounds, ended.output.c_str());
        return false;
    }
    if (s.every_field && fields_played(bytes).size() != kFieldCount) {
        std::fprintf(stderr, "%s: only %zu of the %d fields came up: try another clock\n", s.name.c_str(),
                     fields_played(bytes).size(), kFieldCount);
        return false;
    }
    std::ofstream(out, std::ios::binary) << bytes;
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
