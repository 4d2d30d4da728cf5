// The computer looks one pixel ahead and no further, never across the wrap,
// and picks a side by a coin toss. Its carelessness is its character: the
// draws, the order of the tests and the retry rule are exactly as they are.
#include "game/cpu_steer.h"

#include "game/turn_table.h"
#include "platform/platform.h"
#include "state/state.h"

namespace {

// A live trail or an obstacle. A head marker is not: the computer does
// not see other cycles' heads.
bool deadly_ahead(int c) {
    const int p = get_pixel(game.cycle_x[c] + game.cycle_dx[c], game.cycle_y[c] + game.cycle_dy[c]);
    i16 danger = 0;
    for (int k = 1; k <= 4; ++k)
        if (p == k && game.cycle_state[k] > 0) danger = 1;
    if (p == ObstacleSlot) danger = 1;
    if (p == c && game.settings.self_hit_on == 0) danger = 0;
    return danger == 1;
}

// The same pixel test again after the turn, but a spent last try never
// asks for another.
bool retry_needed(int c, i16 tries_left) {
    const int p = get_pixel(game.cycle_x[c] + game.cycle_dx[c], game.cycle_y[c] + game.cycle_dy[c]);
    i16 retry = 0;
    for (int k = 1; k <= 4; ++k)
        if (p == k && tries_left > 0 && game.cycle_state[k] > 0) retry = 1;
    if (p == ObstacleSlot && tries_left > 0) retry = 1;
    if (p == c && game.settings.self_hit_on == 0) retry = 0;
    return retry == 1;
}

}  // namespace

void cpu_steer() {
    const int c = game.current_cycle;
    i16 tries_left = 10;
    bool retry = false;
    do {
        i16 turn_wish = 0;
        if (round_half_even(next_random() * 200) > 198)
            turn_wish = round_half_even(next_random()) == 1 ? 1 : 2;

        bool danger = deadly_ahead(c);
        // Drawn in every try, so the sequence of draws does not depend on danger.
        if (round_half_even(next_random() * 100) > 90 && danger) danger = false;
        if (danger) turn_wish = static_cast<i16>(round_half_even(next_random() + 1));

        if (turn_wish > 0 && game.settings.sound_on == 1 && tries_left == 10) play_turn_tones();
        if (turn_wish == 1) quarter_turn_left(game.cycle_dx[c], game.cycle_dy[c]);
        else if (turn_wish == 2) quarter_turn_right(game.cycle_dx[c], game.cycle_dy[c]);

        --tries_left;
        retry = retry_needed(c, tries_left);
    } while (retry);
}
