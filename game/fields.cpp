// PLACEHOLDER until the patterns land: every field is empty.
#include "game/fields.h"

#include "game/match.h"
#include "game/state.h"

void draw_field_pattern(int) {}
void draw_spike(double, double, double, long, int) {}
void pick_field() { game.round_field = 1; }
