/*
 * Holds the one screen model and brings it to a known state, by a change of mode or by a clear.
 * Both tell the replay hooks before they touch the model, then raise version counters that show a
 * change without comparing pixels.
 */
#include <algorithm>

#include "platform/machine/backend.h"
#include "platform/screen/screen.h"

namespace machine {
ScreenModel screen;
}
#include "platform/machine/replay_hooks.h"

void set_display_mode(DisplayMode mode) {
    machine::replay_hooks->screen_cleared();
    ScreenModel& s = machine::screen;
    s.mode = mode;
    switch (mode) {
    case DisplayMode::Graphics320:
        s.width = 320, s.height = 200, s.cell_height = 8, s.text_columns = 40, s.text_rows = 25;
        break;
    case DisplayMode::Graphics640:
        s.width = 640, s.height = 480, s.cell_height = 16, s.text_columns = 80, s.text_rows = 30;
        break;
    case DisplayMode::Text80:
        s.width = 0, s.height = 0, s.cell_height = 16, s.text_columns = 80, s.text_rows = 25;
        break;
    }
    // Resizes and blanks in one step: Graphics320 gets 320 * 200 = 64000 bytes, Text80 none.
    s.pixels.assign(static_cast<std::size_t>(s.width) * static_cast<std::size_t>(s.height), 0);
    load_default_palette(s.palette);
    s.text_row = 1, s.text_column = 1;
    s.text_color = 15;
    s.last_x = 0, s.last_y = 0;
    reset_view();
    ++s.pixel_version;
    ++s.palette_version;
    ++s.mode_version;
    // Comes last, so that the model is complete when the backend hears of it.
    backend_display_mode_changed();
}

// Palette, text colour, view and last point stay as they were.
void clear_screen() {
    machine::replay_hooks->screen_cleared();
    ScreenModel& s = machine::screen;
    std::fill(s.pixels.begin(), s.pixels.end(), std::uint8_t{0});
    s.text_row = 1, s.text_column = 1;
    ++s.pixel_version;
}
