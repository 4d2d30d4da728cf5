// A polling loop that steps one palette entry every refresh: what presenting
// costs per frame and per wall second.
#include <algorithm>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "platform/platform.h"
#include "platform/sdl/backend.h"
#include "platform/sdl/stats.h"

int main() {
    use_backend(sdl_backend);
    set_display_mode(DisplayMode::Graphics320);
    fill_box(20, 20, 299, 179, 199);
    for (int i = 0; i < 30; ++i) draw_circle(160, 100, 5 + 3 * i, 1 + i % 8);
    set_text_position(13, 14);
    set_text_color(15);
    print_text("presenting", LineEnd::No);

    int step = 0;
    // Changes the colour of the big filled box without drawing a pixel. Red climbs from 0 to 63
    // while green falls from 63 to 0, then both jump back, so two refreshes running never set the
    // same colour. The step is captured by reference and carries on from the settling loop into
    // the measured one.
    auto one_refresh = [&step] {
        poll_key();
        const int v = step++ % 64;
        set_palette_entry(199, pack_color(v, 63 - v, 32));
        wait_for_refresh();
    };
    // The first half second runs the same loop unmeasured, so the cost of the first presents stays
    // out of the figures.
    const double settle = wall_seconds();
    while (wall_seconds() - settle < 0.5) one_refresh();

    const std::uint64_t presents0 = sdl_stats.presents, ns0 = sdl_stats.present_ns;
    // Remembers how many samples were there already; those taken while settling are skipped below.
    // This relies on the list only growing at its end.
    const std::size_t sample0 = sdl_stats.present_samples.size();
    const double wall0 = wall_seconds(), cpu0 = cpu_seconds();
    while (wall_seconds() - wall0 < 5.0) one_refresh();
    const double wall1 = wall_seconds(), cpu1 = cpu_seconds();

    const double seconds = wall1 - wall0;
    const auto presents = static_cast<double>(sdl_stats.presents - presents0);
    // Works on a copy, because sorting would put the list in sdl_stats out of order.
    std::vector<std::uint32_t> samples(sdl_stats.present_samples.begin() + static_cast<long>(sample0),
                                       sdl_stats.present_samples.end());
    std::sort(samples.begin(), samples.end());
    // With 300 samples this picks index 297 of the sorted list. The index stays below the size for
    // any list that is not empty, and the division turns ns into us.
    const double p99 = samples.empty() ? 0 : samples[samples.size() * 99 / 100] / 1000.0;

    std::printf("window_renderer: %s on %s%s\n", sdl_stats.renderer.c_str(), sdl_stats.video_driver.c_str(),
                sdl_stats.vsync ? ", vsync" : ", presents on the game's 60 Hz refresh grid");
    report_figure("window_presents_per_second", presents / seconds, "frames/s");
    // No presents gives 0 instead of a division by zero.
    report_figure("window_present_cost_mean", presents > 0 ? (sdl_stats.present_ns - ns0) / presents / 1000.0 : 0, "us");
    report_figure("window_present_cost_p99", p99, "us");
    report_figure("window_cpu_palette_stepping", 100.0 * (cpu1 - cpu0) / seconds, "% of a core");
    end_program(0);
}
