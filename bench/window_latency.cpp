// Key-to-screen latency in the real window: a helper thread presses a turn
// key through the X server at random moments while the play loop runs; for
// each press we time the move step that applies the turn and the present
// that shows it, from the moment the event pump queued the key.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <random>
#include <thread>
#include <vector>

#include "bench/bench.h"
#include "bench/window_round.h"
#include "game/match.h"
#include "platform/platform.h"
#include "platform/replay/replay.h"
#include "platform/sdl/backend.h"
#include "platform/sdl/stats.h"
#include "state/state.h"

namespace {

struct Latency {
    std::vector<double> to_step, to_present;  // ms from the key reaching the queue
};

// Times `samples` presses of the helper thread's key, or as many as come in 30 s.
Latency measure(int samples) {
    Latency l;
    std::uint64_t seen_key = sdl_stats.last_key_ns, key_at = 0, step_at = 0;
    const std::uint64_t give_up = now_ns() + 30'000'000'000ULL;
    while (static_cast<int>(l.to_present.size()) < samples && now_ns() < give_up) {
        play_pass();
        if (sdl_stats.last_key_ns != seen_key) {  // a press reached the queue
            seen_key = sdl_stats.last_key_ns;
            key_at = seen_key;
            step_at = 0;
        }
        if (key_at && !step_at && game.step_countdown == step_delay()) {
            step_at = now_ns();
            l.to_step.push_back((step_at - key_at) / 1e6);
        }
        if (key_at && step_at && sdl_stats.last_present_ns > step_at) {
            l.to_present.push_back((sdl_stats.last_present_ns - key_at) / 1e6);
            key_at = 0;
        }
    }
    return l;
}

}  // namespace

int main() {
    use_backend(sdl_backend);
    set_display_mode(DisplayMode::Graphics320);
    play_music("MB");
    set_up_round();

    constexpr int kSamples = 40;
    std::atomic<bool> done{false};
    std::thread presser([&] {
        if (std::system("xdotool search --sync --name '^Strandor$' windowfocus --sync >/dev/null 2>&1") != 0)
            return;
        std::mt19937 random(12345);
        std::uniform_int_distribution<int> pause_ms(150, 350);
        while (!done) {
            std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms(random)));
            if (std::system("xdotool key q >/dev/null 2>&1") != 0) return;
        }
    });

    Latency plain = measure(kSamples);
    // The same again while a replay of it is written: recording must cost nothing.
    std::string error;
    const std::string replay = "/tmp/strandor-latency-" + std::to_string(getpid()) + ".replay";
    const bool recording = start_recording(replay, "bench", true, error);
    Latency recorded = recording ? measure(kSamples) : Latency{};
    stop_replay();
    std::remove(replay.c_str());
    done = true;
    presser.join();
    const std::vector<double>& to_step = plain.to_step;
    const std::vector<double>& to_present = plain.to_present;
    if (to_present.empty()) {
        report_figure("latency_samples", 0, "presses (xdotool could not reach the window)");
        report_goal("key to screen within one refresh plus one move step", false);
        end_program(0);
    }
    const double budget = 1000.0 / 60 + step_delay() * 0.1;
    report_figure("latency_samples", static_cast<double>(to_present.size()), "presses");
    report_figure("latency_key_to_step_median", percentile(to_step, 0.5), "ms");
    report_figure("latency_key_to_step_max", percentile(to_step, 1.0), "ms");
    report_figure("latency_key_to_screen_median", percentile(to_present, 0.5), "ms");
    report_figure("latency_key_to_screen_p95", percentile(to_present, 0.95), "ms");
    report_figure("latency_key_to_screen_max", percentile(to_present, 1.0), "ms");
    report_figure("latency_budget", budget, "ms (one refresh plus one move step)");
    report_goal("key to screen within one refresh plus one move step (95th percentile)",
                percentile(to_present, 0.95) <= budget);
    if (recorded.to_present.empty()) {
        report_goal("no added latency while recording a replay", false);
        end_program(0);
    }
    const double median = percentile(recorded.to_present, 0.5);
    report_figure("latency_recording_key_to_screen_median", median, "ms");
    report_figure("latency_recording_key_to_screen_p95", percentile(recorded.to_present, 0.95), "ms");
    // A replay write is a few microseconds; a millisecond is well inside the noise of 40 presses.
    report_goal("recording a replay adds under 1 ms to the key-to-screen median",
                median <= percentile(to_present, 0.5) + 1.0);
    end_program(0);
}
