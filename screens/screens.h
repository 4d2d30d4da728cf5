// screens/: the hand-over between screens, above state/ and below every
// folder that has a screen (game/, setup/, info/, shell/).
//
// Every screen runs its own polling loop and returns the screen that comes
// next; one dispatcher loop calls them, so nothing nests and an evening of
// play never grows the stack. Each screen expects menu_row and menu_move to
// be set by whoever handed over, to the row that screen expects.
#pragma once

enum class Screen { MainMenu, Match, SetupMenu, ColorMenu, TrackMenu, InfoMenu, Quit };

Screen main_menu();     // shell/main_menu.cpp
Screen start_match();   // game/match.cpp
Screen setup_menu();    // setup/setup_menu.cpp
Screen color_menu();    // setup/color_menu.cpp
Screen track_menu();    // setup/track_menu.cpp
Screen info_menu();     // info/info_menu.cpp

// Runs screens from `first` until one returns Quit, then quits the program.
[[noreturn]] void run_screens(Screen first);
