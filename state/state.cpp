#include "state/state.h"

#include "platform/platform.h"

GameState game;

// The empty first name lines the others up with PlayingField, which counts from 1.
const char* const kFieldNames[kFieldCount + 1] = {
    "",
    "EMPTY FIELD", "SPACED SQUARES", "FULL SQUARES", "INKBLOTS",
    "SAND", "SLANTED LINES", "STRAIGHT LINES", "CIRCLE FRAGS",
    "SQUIGGLES", "BOXES", "STRAW", "SPLUTS",
};

// Restores the in-class defaults, so glow_level goes back to 5 and glow_step to 1.
void reset_game_state() { game = GameState{}; }

// The slot number is itself the palette index.
void apply_slot_color(int k) {
    const GameSettings& s = game.settings;
    set_palette_entry(k, pack_color(s.slot_red[k], s.slot_green[k], s.slot_blue[k]));
}

std::string second_character(const std::string& key) {
    return key.size() >= 2 ? key.substr(1, 1) : std::string();
}
