// PLACEHOLDER until the info screens land: straight back to the main menu.
#include "game/state.h"
#include "shell/screens.h"

Screen info_menu() {
    game.menu_row = 20;
    game.menu_move = 0;
    return Screen::MainMenu;
}
