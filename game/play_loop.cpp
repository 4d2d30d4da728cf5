#include <array>
#include <cctype>
#include <string_view>

#include "game/cpu_steer.h"
#include "game/match.h"
#include "platform/platform.h"

namespace {

using namespace std::string_view_literals;

// The turn keys of cycles 1..4 as handle_play_key tests them: left, right.
constexpr SteeringKeys kTurnKeys[5] = {{}, {"Q", "W"}, {"B", "N"}, {"=", "\\"}, {"\0P"sv, "\0M"sv}};

}  // namespace

// Only the human cycles steer by keys.
void start_play_steering() {
    std::array<SteeringKeys, 5> human{};
    for (int k = 1; k <= 4; ++k)
        if (game.cycle_state[k] == Human) human[k] = kTurnKeys[k];
    start_steering(human);
}

i16 step_delay() {
    return game.settings.speed_delay < 1 ? i16{1} : game.settings.speed_delay;
}

void handle_play_key() {
    GameState& g = game;
    std::string upper = g.play_key;
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    const std::string& key = g.play_key;
    const std::string& code = g.play_key_code;

    if (upper == "Q" && g.cycle_state[1] == Human) turn_left(g.cycle_dx[1], g.cycle_dy[1]);
    if (upper == "W" && g.cycle_state[1] == Human) turn_right(g.cycle_dx[1], g.cycle_dy[1]);
    if (upper == "B" && g.cycle_state[2] == Human) turn_left(g.cycle_dx[2], g.cycle_dy[2]);
    if (upper == "N" && g.cycle_state[2] == Human) turn_right(g.cycle_dx[2], g.cycle_dy[2]);
    if (key == "=" && g.cycle_state[3] == Human) turn_left(g.cycle_dx[3], g.cycle_dy[3]);
    if (key == "\\" && g.cycle_state[3] == Human) turn_right(g.cycle_dx[3], g.cycle_dy[3]);
    if (code == "P" && g.cycle_state[4] == Human) turn_left(g.cycle_dx[4], g.cycle_dy[4]);
    if (code == "M" && g.cycle_state[4] == Human) turn_right(g.cycle_dx[4], g.cycle_dy[4]);
    if (key == "\x1b") mass_kill();
}

void move_step() {
    GameState& g = game;
    g.step_countdown = step_delay();
    for (g.current_cycle = 1; g.current_cycle <= 4; ++g.current_cycle) {
        const int c = g.current_cycle;
        if (g.cycle_crashed[c] == 1) crash_cycle();
        if (g.cycle_state[c] > 0) move_cycle(c);
        // Runs even when this move has just crashed it.
        if (g.cycle_state[c] == Cpu) cpu_steer();
    }
    // The loop leaves current_cycle at 5; keep it on a real cycle.
    g.current_cycle = 4;

    if (g.alive_count < 2) {
        stop_steering();
        round_checkpoint(g.settings.round_count - g.rounds_left, g.cycle_score);
        while (poll_key().empty()) {
        }
        show_standings();
        g.round_over = true;
    }
}

void play_pass() {
    GameState& g = game;
    g.play_key = poll_key();
    g.play_key_code = second_character(g.play_key);
    if (!g.play_key.empty()) handle_play_key();
    if (--g.step_countdown == 0) move_step();
}

void play_loop() {
    start_play_steering();
    flush_keys();
    game.round_over = false;
    while (!game.round_over) play_pass();
}
