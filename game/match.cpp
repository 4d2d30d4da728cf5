/*
 * Runs a whole match: clears scores and names, fills in the names, then alternates start_round and
 * play_loop until start_round reports that no rounds are left. Names must be settled first,
 * because each round's status panels print them.
 */
#include "game/match.h"

#include "platform/platform.h"
#include "screens/screens.h"

const char* const kCpuNames[kCpuNameCount] = {
    "UNIVAC", "Bot",     "Hal2001", "RAM",    "ROM",
    "Bolt",   "Zoomer1", "C3P0",    "R2D2",   "Data",
    "Zappo",  "Pelko",   "Orz",     "Fangs",  "Drix9",
    "Chronos", "Jedi",   "Byteman", "ENIVAC", "Toaster",
    "Killer", "Moron",   "Menace",  "Raider", "Whamo!",
};

// The factor 24 is the last index of kCpuNames and must change with the list. Nothing stops two
// cycles from getting the same name.
void pick_cpu_name(std::string& name) {
    name = kCpuNames[round_half_even(next_random() * 24)];
}

Screen start_match() {
    GameState& g = game;
    for (int k = 1; k <= 4; ++k) {
        apply_slot_color(k);  // the prompts show the cycle colours
        g.cycle_score[k] = 0;
    }
    g.rounds_left = g.settings.round_count;
    for (int k = 1; k <= 4; ++k) g.cycle_name[k].clear();
    for (int k = 1; k <= 4; ++k)
        if (g.settings.cycle_mode[k] == Cpu) pick_cpu_name(g.cycle_name[k]);
    for (int k = 1; k <= 4; ++k) {
        if (g.settings.cycle_mode[k] != Human) continue;
        g.prompt_label = "Cycle " + std::to_string(k);
        ask_name();
        g.cycle_name[k] = g.typed_name;
    }
    // Catches an empty answer at the prompt; cycles that are off get the name too.
    for (int k = 1; k <= 4; ++k)
        if (g.cycle_name[k].empty()) g.cycle_name[k] = "JohnDoe";
    clear_screen();

    while (start_round()) play_loop();
    return Screen::MainMenu;
}
