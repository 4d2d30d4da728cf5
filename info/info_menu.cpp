/*
 * Runs the info menu as two nested loops: the outer one redraws the whole screen, the inner one
 * polls keys until Enter picks a row. The cursor lives in the shared game state, so it is still on
 * the chosen entry after a page returns.
 */
#include "info/info.h"
#include "platform/platform.h"
#include "screens/menu_cursor.h"
#include "screens/screens.h"
#include "state/state.h"

namespace {
constexpr i16 kFirstRow = 11;  // "About Strandor"
constexpr i16 kLastRow = 15;   // "Quit to Main Menu"
constexpr i16 kMainMenuInfoRow = 20;
}  // namespace

Screen info_menu() {
    for (;;) {
        clear_screen();
        draw_info_screen();
        move_menu_cursor(game.menu_row, game.menu_move);

        bool redraw = false;
        while (!redraw) {
            poll_menu_key();
            move_menu_cursor_by_arrows(kFirstRow, kLastRow);
            if (game.key == "\r") {
                switch (game.menu_row) {
                case 11: show_about_page(); break;
                case 12: show_keyboard_page(); break;
                case 13: show_how_to_play_pages(); break;
                case 14: show_config_help_pages(); break;
                // Row 15 ends up here; menu_row is set for the main menu before returning.
                default:
                    game.menu_move = 0;
                    game.menu_row = kMainMenuInfoRow;
                    return Screen::MainMenu;
                }
                game.menu_move = 0;
                redraw = true;
            }
        }
    }
}
