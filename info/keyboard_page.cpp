#include <string>

#include "info/info.h"
#include "platform/platform.h"

namespace {

struct Item {
    int column;
    const char* text;
};

// One row as a single text from its first item: blanks pad each following
// item out to its column, so the blanks also wipe whatever stood between.
void print_key_row(int row, int color, std::initializer_list<Item> items) {
    std::string line;
    const int first = items.begin()->column;
    for (const Item& item : items) {
        line.resize(static_cast<std::size_t>(item.column - first), ' ');
        line += item.text;
    }
    set_text_color(color);
    set_text_position(row, first);
    print_text(line, LineEnd::Yes);
}

}  // namespace

void show_keyboard_page() {
    clear_screen();
    print_key_row(2, 15, {{15, "Control Keys"}});
    print_key_row(6, 15, {{19, "LEFT"}, {28, "RIGHT"}});
    print_key_row(8, 1, {{3, "CYCLE 1 :"}, {20, "Q"}, {30, "W"}});
    print_key_row(10, 2, {{3, "CYCLE 2 :"}, {20, "B"}, {30, "N"}});
    print_key_row(12, 3, {{3, "CYCLE 3 :"}, {20, "="}, {30, "\\"}});
    // Code page 437: 25 is the down arrow, 16 the right-pointing triangle.
    print_key_row(14, 4, {{3, "CYCLE 4 :"}, {20, "\x19"}, {30, "\x10"}});
    print_key_row(18, 15, {{3, "Mass Kill"}, {24, "ESC"}});

    draw_line(0, 6, 319, 6, 15);
    draw_line(0, 17, 319, 17, 15);
    for (int i = 0; i <= 3; ++i) {
        draw_box(10, 52 + 16 * i, 300, 66 + 16 * i, i + 1);
    }
    draw_box(120, 34, 270, 120, 15);
    draw_line(195, 34, 195, 120, 15);
    draw_box(180, 134, 210, 144, 15);
    draw_box(10, 132, 300, 146, 15);

    wait_for_any_key();
}
