#include "platform/platform.h"
#include "shell/shell.h"

void set_up_palette() {
    // Fixed menu colours.
    set_palette_entry(15, pack_color(30, 0, 50));
    set_palette_entry(16, pack_color(60, 0, 40));
    set_palette_entry(17, pack_color(0, 0, 63));
    set_palette_entry(18, pack_color(63, 0, 0));
    set_palette_entry(19, pack_color(0, 63, 0));
    set_palette_entry(20, pack_color(17, 17, 17));
    set_palette_entry(21, pack_color(0, 0, 20));

    // Blue ramp and yellow ramp side by side.
    for (int i = 30; i <= 45; ++i) {
        set_palette_entry(i, pack_color(0, 0, 4 * (i - 30)));
        set_palette_entry(i + 170, pack_color(4 * (i - 30), 4 * (i - 30), 0));
    }

    // Red ramp and red-to-yellow ramp. They share entry 65: the first pass
    // makes it (63, 0, 0), the last one leaves it (60, 0, 0).
    for (int i = 50; i <= 65; ++i) {
        set_palette_entry(i, pack_color(4 * (i - 50), 0, 0));
        set_palette_entry(i + 15, pack_color(63, 4 * (i - 50), 0));
    }

    for (int i = 100; i <= 163; ++i)
        set_palette_entry(i, pack_color(i - 100, i - 100, i - 100));

    set_palette_entry(199, pack_color(0, 0, 5));
}
