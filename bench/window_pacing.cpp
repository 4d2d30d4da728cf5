// Polling passes a second in the real window, and what sitting in a polling
// loop over a still screen costs.
#include <cmath>

#include "bench/bench.h"
#include "platform/machine/game_time.h"
#include "platform/platform.h"
#include "platform/sdl/backend.h"

namespace {

void draw_scene() {
    set_display_mode(DisplayMode::Graphics320);
    draw_box(0, 0, 319, 199, 6);
    for (int i = 0; i < 40; ++i) draw_line(10, 10 + i * 4, 300, 190 - i * 4, 1 + i % 8);
    set_text_position(12, 12);
    set_text_color(15);
    print_text("polling", LineEnd::No);
}

}  // namespace

int main() {
    use_backend(sdl_backend);
    draw_scene();
    // Half a second of polling first, so starting up and showing the scene stay out of the
    // measured passes.
    const double settle = wall_seconds();
    while (wall_seconds() - settle < 0.5) poll_key();

    const double wall0 = wall_seconds(), cpu0 = cpu_seconds();
    long passes = 0;
    double wall1 = wall0;
    // Nothing in the loop waits but poll_key itself, so the count shows the pace it keeps. The
    // clock is read after each pass, and the last reading is the one the rate is divided by, not a
    // flat 5 s.
    while (wall1 - wall0 < 5.0) {
        poll_key();
        ++passes;
        wall1 = wall_seconds();
    }
    const double cpu1 = cpu_seconds();

    // Game time units in a second over the units one pass costs: the rate the passes should reach.
    const double nominal = static_cast<double>(kUnitsPerSecond) / kPassCost;
    const double rate = passes / (wall1 - wall0);
    // Signed: below zero means too few passes. The goal takes the size alone, so 9900 and 10100
    // passes/s are both at its limit.
    const double error = 100.0 * (rate - nominal) / nominal;
    // CPU time as a share of wall time: 0.25 s of CPU in 5 s is 5 %.
    const double cpu = 100.0 * (cpu1 - cpu0) / (wall1 - wall0);
    report_figure("window_pass_rate", rate, "passes/s");
    report_figure("window_pass_rate_error", error, "%");
    report_goal("window_pass_rate within 1 % of 10000 passes/s", std::fabs(error) < 1.0);
    report_figure("window_cpu_polling_still_screen", cpu, "% of a core");
    report_goal("window_cpu_polling_still_screen under 5 % of a core", cpu < 5.0);
    end_program(0);
}
