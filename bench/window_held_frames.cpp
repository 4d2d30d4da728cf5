// States held across tone waits shorter than a refresh must still reach the
// screen in turn. In foreground each play_tone first waits out the previous
// tone, so a state set before it is held for that previous tone's length.
#include "bench/bench.h"
#include "platform/platform.h"
#include "platform/sdl/backend.h"
#include "platform/sdl/stats.h"

int main() {
    use_backend(sdl_backend);
    set_display_mode(DisplayMode::Graphics320);
    fill_box(40, 40, 279, 159, 199);
    play_music("MF");
    play_tone(30000, 1);
    play_tone(30000, 0.1);
    const int cycles = 50;
    const std::uint64_t presents0 = sdl_stats.presents;
    for (int i = 0; i < cycles; ++i) {
        set_palette_entry(199, pack_color(63, 0, 0));  // held 5.5 ms, a third of a refresh
        play_tone(30000, 0.1);
        set_palette_entry(199, pack_color(63, 63, 0));  // held 5.5 ms: at most one present since
        play_tone(30000, 1);
        set_palette_entry(199, pack_color(0, 0, 0));  // held 55 ms
        play_tone(30000, 0.1);
    }
    play_tone(30000, 1);
    const auto presents = static_cast<double>(sdl_stats.presents - presents0);
    report_figure("window_held_states_presents", presents / cycles, "presents per three held states");
    report_goal("window_held_states every state held across a tone wait shown", presents >= 3 * cycles);
    end_program(0);
}
