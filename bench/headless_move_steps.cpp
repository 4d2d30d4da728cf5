// Move steps a second of the headless engine: four human cycles in play on
// an empty field with walls off, one step per keyboard pass, each cycle on
// its own row so the round never ends.
#include <cstdio>
#include <limits>

#include "bench/bench.h"
#include "game/match.h"
#include "platform/headless/headless.h"
#include "platform/machine/game_time.h"
#include "platform/platform.h"

int main() {
    headless::reset();
    reset_game_state();
    headless::set_time_limit(std::numeric_limits<GameTime>::max());
    set_display_mode(DisplayMode::Graphics320);

    GameSettings& s = game.settings;
    s.speed_delay = 1;
    s.self_hit_on = 0;  // each cycle wraps round onto its own trail forever
    s.marker_on = 1;
    for (int c = 1; c <= 4; ++c) {
        s.cycle_mode[c] = Human;
        game.cycle_state[c] = Human;
        game.cycle_x[c] = static_cast<i16>(40 * c);
        game.cycle_y[c] = static_cast<i16>(30 * c);
        game.cycle_dx[c] = 1;
        game.cycle_dy[c] = 0;
    }
    game.alive_count = 4;
    game.step_countdown = 1;
    play_music("MB");

    constexpr long kSteps = 20'000'000;
    const double start = wall_seconds();
    for (long i = 0; i < kSteps; ++i) play_pass();
    const double elapsed = wall_seconds() - start;

    if (game.round_over || game.alive_count != 4) {
        std::printf("headless_move_steps: the round ended, figure not valid\n");
        return 1;
    }
    std::printf("headless_move_steps: %.0f steps/s\n", kSteps / elapsed);
    return 0;
}
