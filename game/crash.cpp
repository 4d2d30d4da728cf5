#include "game/spike.h"
#include "game/match.h"
#include "platform/platform.h"

namespace {

// Each cycle's quarter of the status strip, from x to x.
constexpr int kStripFrom[5] = {0, 2, 79, 157, 236};
constexpr int kStripTo[5] = {0, 76, 154, 233, 310};

}  // namespace

void explode_cycle(int red, int green, int blue, int c, i16& crashed, i16& state,
                   int sound_on, int x, int y) {
    play_music("MF");
    set_palette_entry(0, pack_color(red, green, blue));  // the whole background flashes
    set_view(kFieldLeft, kFieldTop, kFieldRight, kFieldBottom, ViewOrigin::Relative);

    // The view's origin is screen pixel (1, 1): (vx, vy) is the crash pixel.
    const int vx = x - 1, vy = y - 1;
    const long kind = round_half_even(next_random() * 8);
    if (kind == 0) {
        for (int n = 0; n < 17; ++n) {
            const long a = round_half_even(next_random() * 6283);
            draw_spike(vx - 1, vy - 1, next_random() * 15 + 5, a, ObstacleSlot);
        }
    } else if (kind == 1) {
        for (int r = 0; r <= 11; ++r) {
            draw_circle(vx, vy, r, ObstacleSlot * static_cast<int>(round_half_even(next_random())));
            silence(0.1);
        }
    } else if (kind == 2 || kind == 3) {
        const int last = kind == 2 ? 17 : 11;
        const int color = kind == 2 ? 0 : ObstacleSlot;
        for (int r = 0; r <= last; ++r) {
            draw_circle(vx - 1, vy - 1, r, color);
            draw_circle(vx - 1, vy, r, color);
            silence(0.1);
        }
    }

    reset_view();
    silence(0.04);
    silence(0.04);
    silence(0.1);
    set_palette_entry(0, 0);

    for (int i = 0; i <= 63; ++i) {
        set_palette_entry(c, pack_color(red - static_cast<int>(round_half_even(i * red / 63.0)),
                                        green - static_cast<int>(round_half_even(i * green / 63.0)),
                                        blue - static_cast<int>(round_half_even(i * blue / 63.0))));
        if (sound_on == 1) play_tone(static_cast<double>(round_half_even(next_random() * 100 + 37)), 0.1);
    }

    crashed = 0;
    state = 0;
    play_music("MB");
}

void crash_cycle() {
    GameState& g = game;
    const GameSettings& s = g.settings;
    const int c = g.current_cycle;
    explode_cycle(s.slot_red[c], s.slot_green[c], s.slot_blue[c], c, g.cycle_crashed[c],
                  g.cycle_state[c], s.sound_on, g.cycle_x[c], g.cycle_y[c]);
    --g.alive_count;
    // A cycle that crashed in the same step and waits for its own explosion
    // still has its state, so it gains this point.
    for (int i = 1; i <= 4; ++i)
        if (g.cycle_state[i] > 0) ++g.cycle_score[i];

    int color = 80;
    for (int y = 153; y <= 199; ++y) {
        draw_line(kStripFrom[c], y, kStripTo[c], y, color);
        if (color > 50) --color;
    }
    flush_keys();  // keys pressed during the explosion are thrown away
}
