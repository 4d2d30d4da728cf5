// A minute of queued foreground tones and pauses in the real backend: the
// wall time they take against the time they add up to.
#include <cmath>
#include <vector>

#include "bench/bench.h"
#include "platform/machine/game_time.h"
#include "platform/platform.h"
#include "platform/sdl/backend.h"
#include "platform/sdl/stats.h"

int main() {
    use_backend(sdl_backend);
    set_display_mode(DisplayMode::Graphics320);
    play_music("MF");
    struct Step {
        double frequency, ticks;
    };
    // The lengths the game uses, pauses among them.
    const std::vector<Step> pattern = {{440, 1},    {30000, 0.5}, {660, 2},  {30000, 0.04}, {880, 0.1},
                                       {523, 3},    {30000, 0.25}, {37, 1.5}, {2000, 0.04}, {1200, 0.1},
                                       {30000, 2},  {300, 4}};
    const double run_seconds = 60.0;
    std::vector<Step> run;
    double total_ticks = 0;
    while (total_ticks * kUnitsPerTick < run_seconds * kUnitsPerSecond) {
        for (const Step& s : pattern) {
            run.push_back(s);
            total_ticks += s.ticks;
        }
    }

    // Each foreground tone returns as it starts: from the first start to the
    // start of one more tone after the run is the run's whole length.
    play_tone(run.front().frequency, run.front().ticks);
    const GameTime game0 = machine::clock.now;
    const double wall0 = wall_seconds();
    for (std::size_t i = 1; i < run.size(); ++i) play_tone(run[i].frequency, run[i].ticks);
    play_tone(30000, 0.04);
    const double wall1 = wall_seconds();
    const GameTime game1 = machine::clock.now;

    const double expected = total_ticks * kUnitsPerTick / kUnitsPerSecond;
    const double achieved = wall1 - wall0;
    const double error = 100.0 * (achieved - expected) / expected;
    report_figure("window_tone_run_expected", expected, "s");
    report_figure("window_tone_run_achieved", achieved, "s");
    report_figure("window_tone_run_game_time", static_cast<double>(game1 - game0) / kUnitsPerSecond, "s");
    report_figure("window_tick_error", error, "%");
    report_figure("window_audio_rate", sdl_stats.audio_rate, "Hz (0: no audio device)");
    report_goal("window_tick_error within 0.1 %", std::fabs(error) < 0.1);
    end_program(0);
}
