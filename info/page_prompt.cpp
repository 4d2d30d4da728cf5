/*
 * Draws text lines from column 1 and holds a page by polling until poll_key returns a non-empty
 * string.
 */
#include "info/info.h"

#include "platform/platform.h"

void wait_for_any_key() {
    while (poll_key().empty()) {
    }
}

void page_prompt() {
    set_text_color(115);
    set_text_position(23, 1);
    print_text("(Press a key to continue). . . ", LineEnd::Yes);
    wait_for_any_key();
}

void print_page_line(int row, int color, std::string_view text) {
    set_text_color(color);
    set_text_position(row, 1);
    print_text(text, LineEnd::Yes);
}
