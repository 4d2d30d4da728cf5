#include <array>
#include <cctype>
#include <string_view>

#include "game/cpu_steer.h"
#include "game/match.h"
#include "platform/platform.h"

namespace {

using namespace std::string_view_literals;

// The turn keys of cycles 1..4, left and right, as poll_key gives them.
constexpr SteeringKeys kTurnKeys[5] = {{}, {"Q", "W"}, {"B", "N"}, {"=", "\\"}, {"\0P"sv, "\0M"sv}};

// As the game compares a key with a turn key: a letter whatever its case,
// an extended key by its code.
bool is_turn_key(const std::string& upper, const std::string& code, std::string_view turn) {
    return turn.size() == 2 && turn[0] == '\0' ? code == turn.substr(1) : upper == turn;
}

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
    for (int k = 1; k <= 4; ++k) {
        if (g.cycle_state[k] != Human) continue;
        if (is_turn_key(upper, g.play_key_code, kTurnKeys[k].left)) turn_left(g.cycle_dx[k], g.cycle_dy[k]);
        if (is_turn_key(upper, g.play_key_code, kTurnKeys[k].right)) turn_right(g.cycle_dx[k], g.cycle_dy[k]);
    }
    if (g.play_key == "\x1b") mass_kill();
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
    if (const int c = cycle_for_computer(); c >= 1 && c <= 4 && g.cycle_state[c] == Human) g.cycle_state[c] = Cpu;
    if (!g.play_key.empty()) handle_play_key();
    if (--g.step_countdown == 0) move_step();
}

void play_loop() {
    start_play_steering();
    flush_keys();
    game.round_over = false;
    while (!game.round_over) play_pass();
}
