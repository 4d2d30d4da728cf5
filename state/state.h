// state/: the game's state and the settings file's layout, the lowest folder
// of the game; every folder above it includes it.
//
// All state of the game, program-wide and plain. Arrays over cycles are
// indexed 1..4, over colour slots 1..8, over playing fields 1..12; index 0
// is unused, so cycle k is element k, as players count them.
#pragma once

#include <cstdint>
#include <string>

using i16 = std::int16_t;

enum CycleMode : i16 { Off = 0, Human = 1, Cpu = 2 };

// Palette index of each colour slot and what it means on the playing field.
enum ColorSlot : i16 {
    TrailSlot1 = 1, TrailSlot2 = 2, TrailSlot3 = 3, TrailSlot4 = 4,
    GridSlot = 5, BorderSlot = 6, ObstacleSlot = 7, MarkerSlot = 8,
};

// The playing field's pixels on the 320 x 200 screen, inside the border
// line that runs one pixel round them.
constexpr int kFieldLeft = 1, kFieldTop = 1, kFieldRight = 311, kFieldBottom = 151;
// A field's patterns draw in its view, whose origin is its top-left pixel:
// their random spots fall within 0..309 by 0..149, a pixel short of the far edges.
constexpr int kPatternSpanX = kFieldRight - kFieldLeft - 1, kPatternSpanY = kFieldBottom - kFieldTop - 1;

enum PlayingField : i16 {
    EmptyField = 1, SpacedSquares, FullSquares, Inkblots, Sand, SlantedLines,
    StraightLines, CircleFrags, Squiggles, Boxes, Straw, Spluts,
};
constexpr int kFieldCount = 12;
extern const char* const kFieldNames[kFieldCount + 1];  // [1] "EMPTY FIELD" .. [12] "SPLUTS"

// The persisted record: 47 numbers, in the order the settings file holds them.
struct GameSettings {
    i16 cycle_mode[5] = {};
    i16 speed_delay = 0;
    i16 round_count = 0;
    i16 sound_on = 0;
    i16 walls_on = 0;
    i16 self_hit_on = 0;
    i16 marker_on = 0;
    i16 grid_on = 0;
    i16 slot_red[9] = {};
    i16 slot_green[9] = {};
    i16 slot_blue[9] = {};
    i16 track_enabled[kFieldCount + 1] = {};
};

struct GameState {
    GameSettings settings;

    // Per cycle, for the round being played.
    i16 cycle_x[5] = {}, cycle_y[5] = {};
    i16 cycle_dx[5] = {}, cycle_dy[5] = {};
    i16 cycle_state[5] = {};
    i16 cycle_crashed[5] = {};
    i16 cycle_score[5] = {};
    std::string cycle_name[5];

    // Match and round counters.
    i16 rounds_left = 0;
    i16 alive_count = 0;
    i16 step_countdown = 0;
    i16 start_layout = 0;
    i16 current_cycle = 0;
    i16 round_field = 0;
    bool round_over = false;  // set by the move step that ends a round

    // Shared key and menu variables.
    std::string key;
    std::string key_code;
    i16 menu_row = 0;
    i16 menu_move = 0;

    // Main-menu glow.
    i16 glow_level = 5;
    i16 glow_step = 1;

    // Play loop key of the current pass.
    std::string play_key;
    std::string play_key_code;

    // Name prompt.
    std::string prompt_label;
    std::string typed_name;
};

extern GameState game;

// Back to the state before the settings are loaded: every field 0.
void reset_game_state();

// Palette entry k := colour of slot k (k = 1..8).
void apply_slot_color(int k);

// The second character of a key, "" unless it is an extended key.
std::string second_character(const std::string& key);
