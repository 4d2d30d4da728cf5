/*
 * Runs the setup menu, turning the cursor row and the key into an edit, a load, a save or the next
 * screen. The screen and its values are drawn before the key loop starts; from then on each edit
 * reprints only its own value.
 */
#include "platform/platform.h"
#include "screens/menu_cursor.h"
#include "setup/setup.h"
#include "state/settings_file.h"

Screen setup_menu() {
    game.menu_move = 0;
    draw_setup_screen();
    show_setup_values();
    return setup_key_loop();
}

namespace {

// The menu that comes next starts with its cursor on `row`.
Screen hand_over(Screen next, i16 row) {
    game.menu_move = 0;
    game.menu_row = row;
    return next;
}

}  // namespace

Screen setup_key_loop() {
    const std::string enter = "\r";
    for (;;) {
        poll_menu_key();
        if (move_menu_cursor_by_arrows(5, 20)) continue;
        const std::string& key = game.key;
        const std::string& code = game.key_code;
        const int row = game.menu_row;

        if (key == enter && row >= 5 && row <= 8) {
            flip_cycle_mode(row - 4);
        } else if (row == 10 && (key == enter || code == "M" || code == "K")) {
            // Right adds 1 and Left takes 1 here, with Enter for the step of 10. On the speed row
            // it is the other way round: Enter adds 1 and the arrows step by 10.
            adjust_rounds(key == enter ? 10 : code == "M" ? 1 : -1);
        } else if (row == 9 && (key == enter || code == "M" || code == "K")) {
            adjust_speed_delay(key == enter ? 1 : code == "M" ? 10 : -10);
        } else if (key == enter && row >= 11 && row <= 15) {
            toggle_switch(row);
        } else if (key == enter && row == 19) {
            // show_setup_values also moves the cursor by menu_move, which still holds the last
            // arrow's step; without the reset the cursor would jump a row.
            game.menu_move = 0;
            load_settings();
            show_setup_values();
        } else if (key == enter && row == 18) {
            save_settings();
        } else if (key == enter && row == 20) {
            return hand_over(Screen::MainMenu, 19);
        } else if (key == enter && row == 17) {
            return hand_over(Screen::TrackMenu, 5);
        } else if (key == enter && row == 16) {
            return hand_over(Screen::ColorMenu, 9);
        }
    }
}
