// PLACEHOLDER until the patterns land: every field is empty.
#include "game/fields.h"

void draw_field_pattern(int) {}
void draw_spike(double, double, double, long, int) {}
