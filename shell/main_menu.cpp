#include "platform/platform.h"
#include "screens/menu_cursor.h"
#include "screens/screens.h"
#include "shell/logo.h"
#include "shell/shell.h"
#include "state/state.h"

namespace {

constexpr int kFirstRow = 18;  // "Start Game"
constexpr int kLastRow = 21;   // "Quit to DOS"
constexpr int kGlowEntry = 199;

// Diagonal grey stripes whose level bounces between 103 and 153.
void draw_stripes(int last, double y1, double y2, int color) {
    int step = 1;
    for (int i = 0; i <= last; ++i) {
        draw_line(i, y1, i - 100, y2, color);
        color += step;
        if (color < 104 || color > 152) step = -step;
    }
}

void advance_glow() {
    game.glow_level = static_cast<i16>(game.glow_level + game.glow_step);
    if (game.glow_level > 62 || game.glow_level < 2)
        game.glow_step = static_cast<i16>(-game.glow_step);
    set_palette_entry(kGlowEntry, pack_color(0, 0, game.glow_level));
}

}  // namespace

void draw_main_menu() {
    clear_screen();

    // Bright blue at the top down to black; each band's last row is
    // covered by the next one.
    for (int i = 0; i <= 14; ++i) fill_box(0, 6 * i, 320, 6 * i + 6, 44 - i);

    set_text_color(20);
    set_text_position(12, 34);
    print_text("ver 1.0", LineEnd::Yes);
    set_text_color(45);
    set_text_position(1, 11);
    print_text("Quillmark Presents", LineEnd::Yes);

    // Glowing frame round the title line, its top edge off screen.
    draw_box(79, -1, 238, 8, 0);
    draw_box(78, -1, 239, 9, kGlowEntry);

    draw_stripes(420, 100, 200, 120);
    // The inside again in another phase, leaving a frame of the first
    // stripes round it.
    set_view(5, 105, 315, 195, ViewOrigin::Relative);
    draw_stripes(400, 0, 100, 140);
    reset_view();

    fill_box(20, 120, 300, 180, 0);

    set_text_color(15);
    const char* const entries[] = {"Start Game", "Change Setup", "Info Screen", "Quit to DOS"};
    for (int row = kFirstRow; row <= kLastRow; ++row) {
        set_text_position(row, 7);
        print_text(entries[row - kFirstRow], LineEnd::Yes);
    }

    draw_logo();
}

Screen main_menu() {
    game.glow_level = 5;
    game.glow_step = 1;
    set_palette_entry(kGlowEntry, pack_color(0, 0, 5));
    // Colours changed in the colour menu take effect here.
    for (int k = 1; k <= 8; ++k) apply_slot_color(k);
    draw_main_menu();
    move_menu_cursor(game.menu_row, game.menu_move);

    for (;;) {
        poll_menu_key();

        advance_glow();
        // One glow level per refresh: a visible pulse on any machine.
        wait_for_refresh();

        move_menu_cursor_by_arrows(kFirstRow, kLastRow);
        if (game.key == "\r") {
            switch (game.menu_row) {
            case 18:
                clear_screen();
                return Screen::Match;
            case 19:
                game.menu_row = 5;
                game.menu_move = 0;
                return Screen::SetupMenu;
            case 20:
                game.menu_row = 11;
                game.menu_move = 0;
                return Screen::InfoMenu;
            case 21:
                quit_program();
            }
        }
    }
}
