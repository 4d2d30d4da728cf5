/*
 * Runs the program as a loop over screens: each screen function returns the screen to enter next,
 * and that one is noted by name before it is called. The loop has no exit of its own and ends when
 * Quit reaches quit_program.
 */
#include "screens/screens.h"

#include "platform/platform.h"
#include "shell/shell.h"

namespace {

// What a replay calls each screen when it says where the game is.
const char* place_name(Screen screen) {
    switch (screen) {
    case Screen::MainMenu: return "the main menu";
    case Screen::Match: return "a match";
    case Screen::SetupMenu: return "the setup menu";
    case Screen::ColorMenu: return "the colour menu";
    case Screen::TrackMenu: return "the race track menu";
    case Screen::InfoMenu: return "the info menu";
    case Screen::Quit: break;
    }
    return "the way out";
}

}  // namespace

void run_screens(Screen next) {
    for (;;) {
        note_screen(place_name(next), next == Screen::Match);
        switch (next) {
        case Screen::MainMenu: next = main_menu(); break;
        case Screen::Match: next = start_match(); break;
        case Screen::SetupMenu: next = setup_menu(); break;
        case Screen::ColorMenu: next = color_menu(); break;
        case Screen::TrackMenu: next = track_menu(); break;
        case Screen::InfoMenu: next = info_menu(); break;
        // No break needed: quit_program is [[noreturn]], so Quit never comes round the loop again.
        case Screen::Quit: quit_program();
        }
    }
}
