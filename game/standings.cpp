/*
 * Shows the scores after a round and waits for a key. move_step calls show_standings once fewer
 * than two cycles are left, and rounds_left picks the screen: the round standings while rounds
 * remain, the final ones after the last. Both share the player list and pulse their title by
 * changing one palette slot, without redrawing the text.
 */
#include <string>

#include "game/match.h"
#include "platform/platform.h"

namespace {

// Neither screen uses this slot for lines or frames, so only the title pulses.
constexpr int kTitleColor = 22;

// Cycles in the order 1 to 4 at fixed rows: no sorting, no winner.
void draw_player_list() {
    const GameState& g = game;
    for (int c = 1; c <= 4; ++c) {
        // Tests the mode, not cycle_state, which is 0 for a cycle that has exploded; its score
        // must still be listed.
        if (g.settings.cycle_mode[c] <= 0) continue;
        // Names take rows 8, 11, 14 and 17; the second loop puts each score one row below its
        // name.
        set_text_position(5 + 3 * c, 14);
        set_text_color(c);
        print_text(g.cycle_name[c], LineEnd::Yes);
    }
    for (int c = 1; c <= 4; ++c) {
        if (g.settings.cycle_mode[c] <= 0) continue;
        set_text_position(6 + 3 * c, 14);
        set_text_color(20);
        print_text("(Cycle " + std::to_string(c) + ") =", LineEnd::No);
        set_text_color(15);
        print_number(g.cycle_score[c], LineEnd::Yes);
    }
}

void start_standings_screen() {
    clear_screen();
    // The trails of exploded cycles were faded to black.
    for (int k = 1; k <= 4; ++k) apply_slot_color(k);
}

void show_round_standings() {
    GameState& g = game;
    start_standings_screen();
    draw_player_list();

    // Each side gets a band that brightens from 50 to 80 and fades back: on the left, x = 0 to 30
    // rises and 30 to 60 falls.
    for (int i = 0; i <= 30; ++i) {
        draw_line(i, 0, i, 200, 50 + i);
        draw_line(320 - i, 0, 320 - i, 200, 50 + i);
        draw_line(30 + i, 0, 30 + i, 200, 80 - i);
        draw_line(290 - i, 0, 290 - i, 200, 80 - i);
    }
    // Two frames of 16 outlines each, which meet at the rectangle from (85, 37) to (238, 162),
    // both in colour 45.
    for (int i = 0; i <= 15; ++i) {
        draw_box(85 - i, 37 - i, 238 + i, 162 + i, 45 - i);
        draw_box(100 - i, 52 - i, 223 + i, 147 + i, 30 + i);
    }

    int v = 11, step = 1;
    set_palette_entry(kTitleColor, pack_color(v, v, 0));
    set_text_color(kTitleColor);
    set_text_position(3, 12);
    print_text("Winner's Standings", LineEnd::Yes);
    set_text_position(23, 15);
    print_text("Round", LineEnd::No);
    // start_round has already counted this round off: in a match of 5, the first shows 5 - 4 = 1.
    print_number(g.settings.round_count - g.rounds_left, LineEnd::No);
    print_text("of", LineEnd::No);
    print_number(g.settings.round_count, LineEnd::Yes);

    flush_keys();
    g.key.clear();
    while (g.key.empty()) {
        g.key = poll_key();
        v += step;
        // Turns at 63 and at 11, one step past each limit. The start value 11 is stepped to 12
        // before the test, or the pulse would set off downwards.
        if (v < 12 || v > 62) step = -step;
        set_palette_entry(kTitleColor, pack_color(v, v, 0));
        wait_for_refresh();
    }
    clear_screen();
    // Makes the next start_round return false, so Escape ends the match without the final
    // standings.
    if (g.key == "\x1b") g.rounds_left = 0;
}

void show_final_standings() {
    start_standings_screen();

    struct Ramp { int lo, hi; };
    constexpr Ramp kRamps[5] = {{51, 79}, {201, 214}, {31, 44}, {101, 162}, {51, 64}};
    const Ramp ramp = kRamps[round_half_even(next_random() * 4)];
    int v = ramp.lo, step = 1;
    // Each line joins points with x + y = i, so i must pass 319 + 199 = 518 to reach the far
    // corner.
    for (int i = 0; i <= 520; i += 2) {
        v += step;
        draw_line(i, 0, 0, i, v);
        draw_line(319 - i, 0, 319, i, v);
        if (v < ramp.lo || v > ramp.hi) step = -step;
    }
    // Clears the pattern from the middle, so it has to come before the list is printed.
    fill_box(86, 38, 237, 161, 0);
    draw_player_list();

    constexpr int kFrameBases[3] = {200, 30, 50};
    // The middle base, 30, comes up twice as often as either of the others, because the draw is
    // rounded.
    const int base = kFrameBases[round_half_even(next_random() * 2)];
    for (int i = 0; i <= 15; ++i) {
        draw_box(86 - i, 38 - i, 237 + i, 161 + i, base + 15 - i);
        draw_box(100 - i, 52 - i, 223 + i, 147 + i, base + i);
    }

    v = 10;
    step = 1;
    set_palette_entry(kTitleColor, pack_color(v, 0, v));
    set_text_color(kTitleColor);
    set_text_position(2, 14);
    print_text("Final Standings", LineEnd::Yes);

    // No flush first: a key already waiting ends the screen at once.
    while (poll_key().empty()) {
        v += step;
        if (v < 1 || v > 62) step = -step;
        set_palette_entry(kTitleColor, pack_color(v, 0, v));
        wait_for_refresh();
    }
}

}  // namespace

void show_standings() {
    if (game.rounds_left > 0) show_round_standings();
    else show_final_standings();
}
