// What an overlay costs the window: a watched replay's controls that stand
// still add no rows to a present of the window surface, and a still picture
// under the pause is sent once, not once a refresh.
#include <string>

#include "bench/bench.h"
#include "platform/platform.h"
#include "platform/present/overlay.h"
#include "platform/sdl/backend.h"
#include "platform/sdl/stats.h"

namespace {

// Averages over one run. Both stay zero when the run made no present, so a zero here means nothing
// was measured.
struct Sent {
    double rows_per_present = 0, present_us = 0;
};

// A dot crossing the top of the field, a step every refresh, for `seconds`.
Sent run(int& step, double seconds) {
    // The counters in sdl_stats keep running from call to call, so a run is measured as the
    // difference between this snapshot and the values after the loop.
    const std::uint64_t presents0 = sdl_stats.presents, rows0 = sdl_stats.rows_sent, ns0 = sdl_stats.present_ns;
    const double wall0 = wall_seconds();
    while (wall_seconds() - wall0 < seconds) {
        poll_key();
        // Puts out the dot at the old column, then steps and lights the next one, so both changes
        // fall on row 40. Columns run from 30 to 289: at step 259 the dot at 289 goes out and step
        // 260 lights column 30. The caller keeps the step, so a new run starts by clearing the dot
        // the last one left.
        set_pixel(30 + step % 260, 40, 0);
        set_pixel(30 + ++step % 260, 40, 15);
        wait_for_refresh();
    }
    const auto presents = static_cast<double>(sdl_stats.presents - presents0);
    // A run without a present would divide by zero below.
    if (presents == 0) return {};
    return {static_cast<double>(sdl_stats.rows_sent - rows0) / presents,
            static_cast<double>(sdl_stats.present_ns - ns0) / presents / 1000.0};
}

// Nothing drawn for `seconds`.
double presents_per_second_still(double seconds) {
    const std::uint64_t presents0 = sdl_stats.presents;
    const double wall0 = wall_seconds();
    while (wall_seconds() - wall0 < seconds) {
        poll_key();
        wait_for_refresh();
    }
    // Divides by the time really spent, since the last wait can run past the length asked for.
    return static_cast<double>(sdl_stats.presents - presents0) / (wall_seconds() - wall0);
}

}  // namespace

int main() {
    use_backend(sdl_backend);
    set_display_mode(DisplayMode::Graphics320);
    fill_box(20, 20, 299, 179, 1);
    int step = 0;
    // Result dropped on purpose: the presents that bring up the first picture must not count
    // towards the plain figure.
    run(step, 0.5);
    const Sent plain = run(step, 3.0);
    show_overlay({"Replay   Space pause   Right 4x   Esc end"}, false, OverlayPlace::Corner);
    // Dropped again, so the presents that make the controls appear stay out of the average for
    // controls that stand still.
    run(step, 0.5);
    const Sent controls = run(step, 3.0);
    run(step, 0.2);
    // Taken before the overlay goes up, so the presents that show the pause are counted.
    const std::uint64_t presents0 = sdl_stats.presents, ns0 = sdl_stats.present_ns;
    show_overlay({"PAUSED"}, true);
    presents_per_second_still(0.2);
    const auto showing = static_cast<double>(sdl_stats.presents - presents0);
    // Starts only after the 0.2 s in which the pause appears, so a present counted here is one
    // sent for an unchanged picture.
    const double paused = presents_per_second_still(3.0);
    hide_overlay();

    const bool surface = sdl_stats.renderer == "window surface";
    std::printf("window_renderer: %s on %s\n", sdl_stats.renderer.c_str(), sdl_stats.video_driver.c_str());
    report_figure("window_present_cost_dot_moving", plain.present_us, "us");
    report_figure("window_present_cost_dot_moving_with_replay_controls", controls.present_us, "us");
    report_figure("window_present_cost_pause_shows",
                  showing > 0 ? static_cast<double>(sdl_stats.present_ns - ns0) / showing / 1000.0 : 0, "us");
    report_figure("window_presents_per_second_paused_still", paused, "frames/s");
    if (surface) {
        report_figure("window_rows_per_present_dot_moving", plain.rows_per_present, "rows");
        report_figure("window_rows_per_present_dot_moving_with_replay_controls", controls.rows_per_present, "rows");
        report_goal("window_overlay a replay's controls that stand still add no rows to a present",
                    controls.rows_per_present <= plain.rows_per_present + 0.5);
    }
    // One stray present in the 3 s gives about 0.33 a second and passes; two give about 0.67 and
    // fail.
    report_goal("window_overlay a still picture under the pause is not sent again", paused < 0.5);
    end_program(0);
}
