// Shared by the window latency benchmarks: a clock, a round of two human
// cycles that circle over their own trails, and percentiles.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

#include "game/match.h"
#include "state/state.h"

inline std::uint64_t now_ns() {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

inline void set_up_round() {
    reset_game_state();
    GameSettings& s = game.settings;
    s.speed_delay = 100;
    s.self_hit_on = 0;  // the cycle circles over its own trail
    s.marker_on = 1;
    for (int k = 1; k <= 8; ++k) {
        s.slot_red[k] = 63;
        s.slot_green[k] = static_cast<i16>(8 * k);
        s.slot_blue[k] = 20;
        apply_slot_color(k);
    }
    const int ys[3] = {0, 50, 120};
    for (int k = 1; k <= 2; ++k) {
        game.cycle_state[k] = Human;
        game.cycle_x[k] = 100;
        game.cycle_y[k] = static_cast<i16>(ys[k]);
        game.cycle_dx[k] = 1;
        game.cycle_dy[k] = 0;
    }
    game.alive_count = 2;
    game.step_countdown = step_delay();
    start_play_steering();
}

inline double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(p * (v.size() - 1))];
}
