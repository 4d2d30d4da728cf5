#include "platform/platform.h"
#include "shell/intro.h"

void draw_emblem() {
    // Three discs stacked so that they just touch.
    for (double cy : {70.0, 106.0, 142.0}) {
        draw_circle(320, cy, 30, 15, std::nullopt, std::nullopt, 0.6);
        flood_fill(320, cy, 15, 15);
    }
    // A narrow slot cut down through all three: outlined in a spare index
    // so the fill stops at it, then outlined again in the picture's colour.
    set_palette_entry(14, pack_color(63, 0, 0));
    draw_circle(320, 106, 70, 14, std::nullopt, std::nullopt, 12);
    flood_fill(320, 106, 0, 14);
    draw_circle(320, 106, 70, 15, std::nullopt, std::nullopt, 12);
}
