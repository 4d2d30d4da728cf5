#include "info/info.h"

#include "platform/platform.h"

namespace {

void print_at(int row, int column, int color, const char* text, LineEnd end) {
    set_text_color(color);
    set_text_position(row, column);
    print_text(text, end);
}

void print_on(int color, const char* text, LineEnd end) {
    set_text_color(color);
    print_text(text, end);
}

// Swells the title from black to magenta and back until a key comes; one
// step a refresh, so the beat is the same on every machine.
void pulse_title_until_key() {
    int b = 0;
    int s = 1;
    while (poll_key().empty()) {
        b += s;
        if (b > 62 || b < 1) s = -s;
        set_palette_entry(22, pack_color(b, 0, b));
        wait_for_refresh();
    }
}

}  // namespace

void show_about_page() {
    clear_screen();
    set_palette_entry(23, pack_color(0, 50, 0));
    set_palette_entry(22, pack_color(0, 0, 0));

    print_at(2, 15, 22, "Strandor", LineEnd::Yes);
    print_at(3, 4, 23, "A Quillmark Software Production", LineEnd::Yes);

    print_at(6, 1, 40, "    Coded by: ", LineEnd::No);
    print_on(45, "Tamsin Kell", LineEnd::No);
    print_on(37, " (Odo Varga)", LineEnd::Yes);
    print_at(8, 1, 40, "    Tested by: ", LineEnd::No);
    print_on(45, "Ruth Ansel", LineEnd::Yes);

    for (int i = 0; i <= 63; ++i) {
        draw_line(0, 200 - i, i, 200, 163 - i);
        draw_line(320 - i, 200, 320, 200 - i, 163 - i);
    }

    pulse_title_until_key();
}
