// A flash shorter than a refresh, held across a tone wait, must still reach
// the screen: each cycle below should cost exactly two presents.
#include "bench/bench.h"
#include "platform/platform.h"
#include "platform/sdl_stats.h"

int main() {
    set_display_mode(DisplayMode::Graphics320);
    fill_box(40, 40, 279, 159, 199);
    play_music("MF");
    play_tone(30000, 1);
    const int cycles = 50;
    const std::uint64_t presents0 = sdl_stats.presents;
    for (int i = 0; i < cycles; ++i) {
        set_palette_entry(199, pack_color(63, 0, 0));
        play_tone(30000, 0.1);  // 5.5 ms: a third of a refresh
        set_palette_entry(199, pack_color(0, 0, 0));
        play_tone(30000, 1);
    }
    play_tone(30000, 1);
    const auto presents = static_cast<double>(sdl_stats.presents - presents0);
    report_figure("window_held_flashes_presents", presents / cycles, "presents per flash");
    report_goal("window_held_flashes every flash and the state after it shown", presents >= 2 * cycles);
    end_program(0);
}
