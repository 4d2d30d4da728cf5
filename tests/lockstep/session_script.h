// The keys of a whole session as one keyboard would have them, for the
// online tests and the headless peer of the benchmarks.
#pragma once

#include <string>

#include "support/scripted_session.h"

namespace scripted {

// The menus, a save and a load, names, a match of several rounds with Esc at
// the third round's standings, and Quit to DOS. `play` is when the first
// round's countdown begins.
inline Script whole_session(int players, double& play) {
    Script k;
    k.at(kMenu).press(kDown).press("\r");         // Change Setup
    k.press(kDown, 13).press("\r");               // Save Config
    k.press(kDown).press("\r");                   // Load Config
    k.press(kDown).press("\r");                   // Quit Main Menu
    k.press(kUp).press("\r").wait(0.5);           // Start Game
    for (int p = 0; p < players; ++p) k.type("P" + std::to_string(p + 1)).press("\r").wait(0.3);
    play = k.t - 0.3;
    // No cycle of the computer's: a round ends soon after the humans' cycles hit a wall.
    for (int round = 0; round < 3; ++round) k.wait(9.0).press(" ").wait(1.5).press(round < 2 ? " " : "\x1b");
    k.wait(2.0).quit_from_main_menu();
    return k;
}

// Every player turns its own cycle with the first set's keys, just after
// the first round's countdown.
inline void steer(Script& keys, double play) {
    keys.presses.push_back({play + 4.05, "q"});
    keys.presses.push_back({play + 4.25, "w"});
}

}  // namespace scripted
