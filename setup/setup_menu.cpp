// PLACEHOLDER until the setup menu lands: straight back to the main menu.
#include "game/state.h"
#include "shell/screens.h"

Screen setup_menu() {
    game.menu_row = 19;
    game.menu_move = 0;
    return Screen::MainMenu;
}
Screen color_menu() {
    game.menu_row = 16;
    game.menu_move = 0;
    return Screen::SetupMenu;
}
Screen track_menu() {
    game.menu_row = 17;
    game.menu_move = 0;
    return Screen::SetupMenu;
}
