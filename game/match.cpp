// PLACEHOLDER until the match lands: straight back to the main menu.
#include "game/state.h"
#include "shell/screens.h"

Screen start_match() {
    game.menu_row = 18;
    game.menu_move = 0;
    return Screen::MainMenu;
}
