#include "game/match.h"

#include "platform/platform.h"

void ask_name() {
    GameState& g = game;
    // The cycle's colour comes from the digit that ends its label.
    const int k = g.prompt_label.empty() ? 15 : g.prompt_label.back() - '0';
    do {
        clear_screen();
        g.typed_name.clear();
        for (int i = 0; i <= 15; ++i) {
            draw_box(95 - i, 71 - i, 192 + i, 112 + i, 45 - i);
            draw_box(110 - i, 86 - i, 177 + i, 97 + i, 30 + i);
        }
        set_text_color(k);
        set_text_position(4, 7);
        print_text(g.prompt_label, LineEnd::No);
        set_text_color(15);
        print_text(", what is your name?", LineEnd::No);
        set_text_position(5, 7);
        print_text("(Less than 8 Letters)", LineEnd::No);
        set_text_color(19);
        set_text_position(12, 15);
        g.typed_name = read_line();
    } while (g.typed_name.size() > 7);  // too long: the whole prompt again, no message
}
