// Headless rounds of computer cycles on every field and every setting of the
// switches, hand-edited values out of range among them, with the round's
// invariants checked after every move step. Usage: headless_soak [rounds].
//
// Before a move step that explodes a cycle or ends the round, the step is
// first played by hand on a copy of the machine (crash, move, steer, cycle
// by cycle), peeking at each explosion's kind; then the copy is dropped and
// the real move_step runs. The two must agree, and the copy tells when the end-of-round wait
// starts, so its keys can be scheduled to arrive right after the last
// explosion has flushed the keyboard.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "game/cpu_steer.h"
#include "game/match.h"
#include "platform/headless/headless.h"
#include "platform/input/input.h"
#include "platform/machine/game_time.h"
#include "platform/machine/random.h"
#include "platform/machine/test_seam.h"
#include "platform/platform.h"
#include "platform/present/overlay.h"
#include "platform/screen/screen.h"
#include "platform/sound/tone_queue.h"
#include "state/state.h"

namespace {

constexpr long kDefaultRounds = 100000;
constexpr int kRoundsPerMatch = 2;
constexpr long kStepCap = 200000;      // then the round is ended by the mass kill
constexpr long kPassCap = 10000000;    // a countdown that never reaches 0

// The soak's own choices come from here, apart from the game's generator.
struct Dice {
    std::uint64_t state;
    std::uint64_t next() {
        std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
};

struct Tally {
    long rounds = 0, steps = 0, crash_steps = 0;
    long kinds[9] = {};
    long violations = 0, mismatches = 0, hung = 0, stuck = 0, border_heads = 0;
    long fields[kFieldCount + 1] = {};
};

Tally tally;

void violation(const char* what, long round) {
    if (++tally.violations <= 20) std::printf("violation in round %ld: %s\n", round, what);
}

// Match settings: the five switches walk through all 3^5 combinations of
// 0, 1 and the hand-edited 2, and the enabled fields through each single
// field, all of them and none; 243 and 14 share no factor, so every pairing
// comes up once in 3402 matches.
void configure(long match, Dice& dice) {
    GameSettings& s = game.settings;
    s = GameSettings{};
    long combo = match % 243;
    i16* switches[5] = {&s.sound_on, &s.walls_on, &s.self_hit_on, &s.marker_on, &s.grid_on};
    for (i16* sw : switches) {
        *sw = static_cast<i16>(combo % 3);
        combo /= 3;
    }
    const long tracks = match % (kFieldCount + 2);
    for (int f = 1; f <= kFieldCount; ++f) {
        if (tracks == kFieldCount) s.track_enabled[f] = 1;
        else if (tracks == f - 1) s.track_enabled[f] = static_cast<i16>(dice.below(4) == 0 ? 2 : 1);
    }

    for (int k = 1; k <= 4; ++k) s.cycle_mode[k] = Cpu;
    if (dice.below(4) == 0) {
        constexpr i16 odd_modes[] = {3, -1, 0};
        s.cycle_mode[1 + dice.below(4)] = odd_modes[dice.below(3)];
    }
    constexpr i16 delays[] = {1, 1, 2, 0, -3};
    s.speed_delay = delays[dice.below(5)];
    s.round_count = kRoundsPerMatch;
    for (int k = 1; k <= 8; ++k) {
        i16* parts[3] = {&s.slot_red[k], &s.slot_green[k], &s.slot_blue[k]};
        for (i16* part : parts) {
            const int roll = dice.below(20);
            *part = static_cast<i16>(roll == 0 ? 64 : roll == 1 ? -5 : dice.below(64));
        }
    }
}

struct Probe {
    bool ran = false;
    GameState after;
    std::vector<std::uint8_t> pixels;
    std::uint64_t random_state = 0;
    GameTime end = 0;
};

// What a pass and its move step can change of the machine.
struct MachineCopy {
    GameClock clock = machine::clock;
    RandomState random = machine::random;
    TestSeam test_seam = machine::test_seam;
    ScreenModel screen = machine::screen;
    ToneQueue tones = machine::tones;
    std::deque<std::string> keys = machine::keys;
    Input input = machine::input;
    Overlay overlay = machine::overlay;

    void put_back() const {
        machine::clock = clock;
        machine::random = random;
        machine::test_seam = test_seam;
        machine::screen = screen;
        machine::tones = tones;
        machine::keys = keys;
        machine::input = input;
        machine::overlay = overlay;
    }
};

// The pass and its move step played by hand, on a copy that is thrown
// away again.
Probe probe_step() {
    const GameState saved_game = game;
    const MachineCopy saved_machine;
    Probe p;
    p.ran = true;
    // The pass's own poll comes first: it moves the clock, and the tone
    // queue makes every later wait depend on when it starts.
    game.play_key = poll_key();
    game.play_key_code = second_character(game.play_key);
    if (!game.play_key.empty()) handle_play_key();
    game.step_countdown = step_delay();
    for (game.current_cycle = 1; game.current_cycle <= 4; ++game.current_cycle) {
        const int c = game.current_cycle;
        if (game.cycle_crashed[c] == 1) {
            // The kind is the explosion's first draw: look, and put it back.
            const double r = next_random();
            headless::script_random({r});
            ++tally.kinds[round_half_even(r * 8)];
            crash_cycle();
        }
        if (game.cycle_state[c] > 0) move_cycle(c);
        if (game.cycle_state[c] == Cpu) cpu_steer();
    }
    game.current_cycle = 4;
    p.after = game;
    p.pixels = machine::screen.pixels;
    p.random_state = machine::random.state;
    p.end = machine::clock.now;
    game = saved_game;
    saved_machine.put_back();
    return p;
}

bool same_cycles(const GameState& a, const GameState& b) {
    for (int k = 1; k <= 4; ++k) {
        if (a.cycle_x[k] != b.cycle_x[k] || a.cycle_y[k] != b.cycle_y[k] || a.cycle_dx[k] != b.cycle_dx[k] ||
            a.cycle_dy[k] != b.cycle_dy[k] || a.cycle_state[k] != b.cycle_state[k] ||
            a.cycle_crashed[k] != b.cycle_crashed[k] || a.cycle_score[k] != b.cycle_score[k])
            return false;
    }
    return a.alive_count == b.alive_count;
}

void check_after_step(long round, const std::array<i16, 5>& start_state, bool mass_killed, bool exploded) {
    const GameState& g = game;
    const GameSettings& s = g.settings;
    int live = 0;
    for (int k = 1; k <= 4; ++k)
        if (g.cycle_state[k] > 0) ++live;
    // After a mass kill a crash still waiting explodes and takes the count below 0.
    if (!mass_killed && g.alive_count != live) violation("alive_count differs from the cycles in play", round);
    for (int k = 1; k <= 4; ++k) {
        if (g.cycle_state[k] != start_state[k] && g.cycle_state[k] != 0) violation("cycle_state changed", round);
        if (g.cycle_crashed[k] != 0 && g.cycle_crashed[k] != 1) violation("cycle_crashed not 0 or 1", round);
        if (g.cycle_crashed[k] == 1 && g.cycle_state[k] <= 0) violation("crashed cycle out of play", round);
        const int x = g.cycle_x[k], y = g.cycle_y[k];
        const bool inside = x >= 1 && x <= 311 && y >= 1 && y <= 151;
        const bool border_line = x >= 0 && x <= 312 && y >= 0 && y <= 152 && !inside;
        if (border_line) ++tally.border_heads;
        // Only a head marker can hold a wrapped cycle back onto the border line.
        if (!inside && !(border_line && s.marker_on == 1)) violation("head outside the playable area", round);
        if (std::abs(g.cycle_dx[k]) + std::abs(g.cycle_dy[k]) != 1) violation("not a unit direction", round);
        // An explosion later in the step may paint over a head; otherwise it shows.
        if (!exploded && !g.round_over && g.cycle_state[k] > 0 && g.cycle_crashed[k] == 0) {
            const int head = s.marker_on == 1 ? MarkerSlot : k;
            if (headless::pixel(x, y) != head) violation("head pixel missing", round);
        }
    }
}

void play_round(long round) {
    std::array<i16, 5> start_state{};
    for (int k = 1; k <= 4; ++k) start_state[k] = game.cycle_state[k];
    ++tally.fields[game.round_field];
    flush_keys();
    game.round_over = false;
    bool mass_killed = false;
    long steps = 0, passes = 0;
    while (!game.round_over) {
        if (++passes > kPassCap) {
            ++tally.hung;
            std::printf("round %ld: no move step in %ld passes\n", round, kPassCap);
            throw headless::TimeLimitReached{};
        }
        if (game.step_countdown != 1) {
            play_pass();
            continue;
        }
        int flagged = 0;
        for (int k = 1; k <= 4; ++k) flagged += game.cycle_crashed[k] == 1;
        const bool ends = game.alive_count - flagged < 2;
        Probe probe;
        if (flagged > 0 || ends) probe = probe_step();
        if (flagged > 0) ++tally.crash_steps;
        if (ends) {
            // One key for the end-of-round wait, one for the standings after it.
            headless::schedule_key(probe.end + 1, "x");
            headless::schedule_key(probe.end + 20000, "x");
        }
        play_pass();
        ++steps;
        if (probe.ran) {
            const bool same = same_cycles(probe.after, game) &&
                              (game.round_over || (probe.pixels == machine::screen.pixels &&
                                                   probe.random_state == machine::random.state));
            if (!same && ++tally.mismatches <= 20)
                std::printf("round %ld step %ld: move_step differs from the step played by hand\n", round, steps);
        }
        if (ends != game.round_over) violation("round end came at another step", round);
        check_after_step(round, start_state, mass_killed, flagged > 0);
        if (steps == kStepCap && !game.round_over) {
            ++tally.stuck;
            mass_kill();
            mass_killed = true;
        }
    }
    tally.steps += steps;
    ++tally.rounds;
}

}  // namespace

int main(int argc, char** argv) {
    const long wanted = argc > 1 ? std::atol(argv[1]) : kDefaultRounds;
    Dice dice{20240601};
    const double wall0 = wall_seconds();
    long match = 0;
    while (tally.rounds < wanted) {
        headless::reset();
        reset_game_state();
        headless::set_time_limit(static_cast<GameTime>(1) << 60);
        set_display_mode(DisplayMode::Graphics320);
        seed_random(static_cast<double>(match) + 0.5);
        configure(match, dice);
        for (int k = 1; k <= 4; ++k) game.cycle_name[k] = "Soak" + std::to_string(k);
        game.rounds_left = game.settings.round_count;
        try {
            while (start_round()) play_round(tally.rounds);
        } catch (const headless::TimeLimitReached&) {
            ++tally.hung;
        }
        ++match;
    }
    const double seconds = wall_seconds() - wall0;

    report_figure("soak_rounds", static_cast<double>(tally.rounds), "rounds");
    report_figure("soak_rounds_per_second", static_cast<double>(tally.rounds) / seconds, "rounds/s");
    report_figure("soak_mean_round_length", static_cast<double>(tally.steps) / static_cast<double>(tally.rounds),
                  "move steps");
    long explosions = 0;
    for (long n : tally.kinds) explosions += n;
    report_figure("soak_explosions", static_cast<double>(explosions), "explosions");
    for (int k = 0; k <= 8; ++k)
        report_figure("soak_explosion_kind_" + std::to_string(k),
                      explosions ? 100.0 * static_cast<double>(tally.kinds[k]) / static_cast<double>(explosions) : 0,
                      "% (" + std::to_string(tally.kinds[k]) + ")");
    for (int f = 1; f <= kFieldCount; ++f)
        report_figure(std::string("soak_field_") + std::to_string(f), static_cast<double>(tally.fields[f]), "rounds");
    report_figure("soak_heads_on_the_border_line", static_cast<double>(tally.border_heads), "cycle-steps");
    report_figure("soak_rounds_ended_by_mass_kill", static_cast<double>(tally.stuck), "rounds");
    report_goal("soak invariants held after every move step", tally.violations == 0);
    report_goal("soak move_step agreed with the step played by hand", tally.mismatches == 0);
    report_goal("soak every round ended", tally.hung == 0);
    return tally.violations == 0 && tally.mismatches == 0 && tally.hung == 0 ? 0 : 1;
}
