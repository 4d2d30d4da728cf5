#include "game/match.h"

#include "platform/platform.h"

namespace {

struct StartSpot {
    i16 x, y, dx, dy;
};

// Round the centre block, in the order E, W, S, N.
constexpr StartSpot kStartSpots[4] = {
    {161, 76, +1, 0},
    {151, 76, -1, 0},
    {156, 80, 0, +1},
    {156, 72, 0, -1},
};

}  // namespace

bool start_round() {
    GameState& g = game;
    const GameSettings& s = g.settings;
    for (int k = 1; k <= 4; ++k) g.cycle_state[k] = s.cycle_mode[k];

    // Below 0 only from a hand-edited round count: that match has no round.
    if (g.rounds_left <= 0) {
        clear_screen();
        g.menu_move = 0;
        g.menu_row = 18;
        return false;
    }
    --g.rounds_left;

    // Everything but the border is drawn in the dark and shown at once.
    for (int k : {1, 2, 3, 4, 5, 7, 8}) set_palette_entry(k, 0);
    apply_slot_color(BorderSlot);

    g.start_layout = static_cast<i16>(round_half_even(next_random() * 3));
    for (int k = 1; k <= 4; ++k) {
        const StartSpot& spot = kStartSpots[(k - 1 + g.start_layout) % 4];
        g.cycle_x[k] = spot.x;
        g.cycle_y[k] = spot.y;
        g.cycle_dx[k] = spot.dx;
        g.cycle_dy[k] = spot.dy;
    }

    g.step_countdown = step_delay();
    g.alive_count = 0;
    for (int k = 1; k <= 4; ++k) {
        g.cycle_crashed[k] = 0;
        if (g.cycle_state[k] > 0) ++g.alive_count;
    }

    draw_field();
    for (int k = 1; k <= 4; ++k)
        if (g.cycle_state[k] != 0) set_pixel(g.cycle_x[k], g.cycle_y[k], k);

    for (int k = 1; k <= 4; ++k)
        if (g.cycle_state[k] > 0) apply_slot_color(k);
    for (int k = GridSlot; k <= MarkerSlot; ++k) apply_slot_color(k);

    count_down();
    return true;
}
