#include "platform/platform.h"
#include "screens/screens.h"
#include "shell/shell.h"
#include "state/settings_file.h"
#include "state/state.h"

void start_up() {
    seed_random(seconds_since_midnight());
    // Before any mode switch: a missing or broken file stops the program
    // while nothing has been shown yet.
    load_settings();
    note_screen("the intro");
    run_intro();
    set_up_palette();
    // Keys hammered during the intro must not drive the first menu.
    flush_keys();
    game.key.clear();
    game.menu_row = 18;
    game.menu_move = 0;
    run_screens(Screen::MainMenu);
}
