// Pad-to-move latency in the real window: a helper thread presses a virtual
// pad's D-pad at random moments while the play loop runs; for each press we
// time the move step that applies the turn and the present that shows it,
// from the moment the button went down (so the event pump's delay counts).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <random>
#include <thread>
#include <vector>

#include "bench/bench.h"
#include "bench/window_round.h"
#include "game/match.h"
#include "platform/input/input.h"
#include "platform/machine/game_time.h"
#include "platform/platform.h"
#include "platform/sdl/backend.h"
#include "platform/sdl/sdl.h"
#include "platform/sdl/stats.h"
#include "state/state.h"

namespace {

SDL_Joystick* attach_pad() {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "Benchmark pad";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    return index < 0 ? nullptr : SDL_JoystickOpen(index);
}

}  // namespace

int main() {
    use_backend(sdl_backend);
    // Whether the window has the focus has nothing to do with the figure.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    set_display_mode(DisplayMode::Graphics320);
    play_music("MB");
    SDL_Joystick* pad = attach_pad();
    for (int i = 0; i < 100 && !machine::input.pads[0].connected; ++i) wait_for_refresh();
    if (!pad || !machine::input.pads[0].connected) {
        report_figure("pad_latency_samples", 0, "presses (no virtual pad)");
        report_goal("pad press to screen within one refresh plus one move step", false);
        end_program(0);
    }
    set_up_round();

    constexpr int kSamples = 40;
    std::atomic<bool> done{false};
    std::atomic<std::uint64_t> pressed_at{0};
    std::thread presser([&] {
        std::mt19937 random(12345);
        std::uniform_int_distribution<int> pause_ms(150, 350);
        while (!done) {
            std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms(random)));
            pressed_at = now_ns();
            SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 1);
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 0);
        }
    });

    std::vector<double> to_step, to_present;
    std::uint64_t press_at = 0, step_at = 0;
    i16 dx = game.cycle_dx[1], dy = game.cycle_dy[1];
    const std::uint64_t give_up = now_ns() + 30'000'000'000ULL;
    while (static_cast<int>(to_present.size()) < kSamples && now_ns() < give_up) {
        play_pass();
        if (game.cycle_dx[1] != dx || game.cycle_dy[1] != dy) {  // the press turned the cycle
            dx = game.cycle_dx[1], dy = game.cycle_dy[1];
            press_at = pressed_at;
            step_at = 0;
        }
        if (press_at && !step_at && game.step_countdown == step_delay()) {
            step_at = now_ns();
            to_step.push_back((step_at - press_at) / 1e6);
        }
        if (press_at && step_at && sdl_stats.last_present_ns > step_at) {
            to_present.push_back((sdl_stats.last_present_ns - press_at) / 1e6);
            press_at = 0;
        }
    }
    done = true;
    presser.join();
    if (to_present.empty()) {
        report_figure("pad_latency_samples", 0, "presses (none reached the game)");
        report_goal("pad press to screen within one refresh plus one move step", false);
        end_program(0);
    }
    const double step_ms = step_delay() * kPassCost * 1000.0 / kUnitsPerSecond;
    report_figure("pad_latency_samples", static_cast<double>(to_present.size()), "presses");
    report_figure("pad_latency_press_to_step_median", percentile(to_step, 0.5), "ms");
    report_figure("pad_latency_press_to_step_max", percentile(to_step, 1.0), "ms");
    report_figure("pad_latency_press_to_screen_median", percentile(to_present, 0.5), "ms");
    report_figure("pad_latency_press_to_screen_p95", percentile(to_present, 0.95), "ms");
    // The game takes the presses of a refresh in one go just before showing
    // it, so the step's own moment says nothing; the screen does, as for keys.
    const double budget = 1000.0 / kRefreshHz + step_ms;
    report_figure("pad_latency_budget", budget, "ms (one refresh plus one move step)");
    report_goal("pad press to screen within one refresh plus one move step (95th percentile)",
                percentile(to_present, 0.95) <= budget);
    end_program(0);
}
