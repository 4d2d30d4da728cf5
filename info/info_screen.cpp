#include "info/info.h"

#include "platform/platform.h"

namespace {

// Rings from colour 81 at the core out to the near black 51 at the rim;
// each ring is drawn twice a pixel apart so no gaps show between them.
void draw_glowing_ball(double x, double centre_y) {
    for (int r = 0; r <= 30; ++r) {
        draw_circle(x, centre_y, r, 81 - r);
        draw_circle(x, centre_y + 1, r, 81 - r);
    }
}

void draw_ball_row(double base_y) {
    for (double x : {30.0, 95.0, 160.0, 225.0, 290.0}) {
        const long d = round_half_even(next_random() * 20 - 10);
        draw_glowing_ball(x, static_cast<double>(d) + base_y);
    }
}

}  // namespace

void draw_info_screen() {
    draw_ball_row(30);
    draw_ball_row(169);

    set_text_color(15);
    const char* const entries[] = {
        "About Strandor", "Keyboard Control", "How 2 Play", "Config Explained",
        "Quit to Main Menu",
    };
    int row = 11;
    for (const char* entry : entries) {
        set_text_position(row++, 7);
        print_text(entry, LineEnd::Yes);
    }
}
