/*
 * Reads a line at the current text position by polling for keys until Enter, echoing printable
 * ASCII and drawing an underscore after it. The caret's column is worked out from the line's
 * length, so it must be erased before the line shrinks.
 */
#include <algorithm>

#include "platform/screen/screen.h"

namespace {

void put_at(int row, int column, std::string_view text) {
    set_text_position(row, column);
    print_text(text, LineEnd::No);
}

}  // namespace

std::string read_line() {
    const int row = machine::screen.text_row;
    const int first = machine::screen.text_column;
    const int columns = machine::screen.text_columns;
    // The echo never leaves its row; the caret shows only while it has a cell.
    const int room = std::max(0, columns - first + 1);
    std::string line;

    auto show_caret = [&] {
        const int at = first + static_cast<int>(line.size());
        if (at <= columns) put_at(row, at, "_");
    };
    auto erase_caret = [&] {
        const int at = first + static_cast<int>(line.size());
        if (at <= columns) put_at(row, at, " ");
    };

    show_caret();
    for (;;) {
        const std::string key = poll_key();
        // Skips the empty key of an idle poll and two-character keys such as the arrows.
        if (key.size() != 1) continue;
        const unsigned char c = static_cast<unsigned char>(key[0]);
        if (c == 13) break;
        if (c == 8) {
            if (line.empty()) continue;
            erase_caret();
            line.pop_back();
            show_caret();
        } else if (c >= 32 && c <= 126 && static_cast<int>(line.size()) < room) {
            // The new character overwrites the caret, so no erase is needed here.
            put_at(row, first + static_cast<int>(line.size()), key);
            line.push_back(static_cast<char>(c));
            show_caret();
        }
    }
    erase_caret();
    set_text_position(row + 1, 1);
    return line;
}
