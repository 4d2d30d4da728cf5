#include "game/match.h"

#include "platform/platform.h"

void move_cycle(int c) {
    GameState& g = game;
    const GameSettings& s = g.settings;
    i16& x = g.cycle_x[c];
    i16& y = g.cycle_y[c];
    i16& crashed = g.cycle_crashed[c];

    set_pixel(x, y, c);  // the head marker becomes trail
    x = static_cast<i16>(x + g.cycle_dx[c]);
    y = static_cast<i16>(y + g.cycle_dy[c]);
    if (x < kFieldLeft) x = kFieldRight;
    if (x > kFieldRight) x = kFieldLeft;
    if (y < kFieldTop) y = kFieldBottom;
    if (y > kFieldBottom) y = kFieldTop;

    const int p = get_pixel(x, y);
    for (int k = 1; k <= 4; ++k)
        if (p == k && g.cycle_state[k] > 0) crashed = 1;
    if (p == c && s.self_hit_on == 0) crashed = 0;
    if (p == ObstacleSlot) crashed = 1;
    if (p == MarkerSlot) {
        // Held back by another head for this step, without wrapping again:
        // after a wrap it stands on the border line.
        x = static_cast<i16>(x - g.cycle_dx[c]);
        y = static_cast<i16>(y - g.cycle_dy[c]);
    }

    if (crashed == 0) set_pixel(x, y, s.marker_on == 1 ? MarkerSlot : c);
}
