#include "game/match.h"

#include "platform/platform.h"

void mass_kill() {
    GameState& g = game;
    play_music("MF");
    set_palette_entry(ObstacleSlot, 0);
    set_palette_entry(GridSlot, 0);
    int color = 80;
    set_view(kFieldLeft, kFieldTop, kFieldRight, kFieldBottom, ViewOrigin::Relative);
    for (int r = 1; r <= 28; r += 3) {
        for (int c = 1; c <= 4; ++c)
            // One up and left: the view's origin is screen pixel (1, 1).
            if (g.cycle_state[c] > 0) draw_circle(g.cycle_x[c] - 1, g.cycle_y[c] - 1, r, color);
        color -= 3;
        // These sound whatever the sound switch says.
        for (int t = 10000; t >= 100; t -= 300) play_tone(t + (30 - r) * 100 + 37, 0.04);
    }
    reset_view();

    g.step_countdown = 1;  // the next move step ends the round
    for (int c = 1; c <= 4; ++c)
        if (g.cycle_state[c] > 0) g.cycle_state[c] = 0;
    g.alive_count = 0;
    play_music("MB");
}
