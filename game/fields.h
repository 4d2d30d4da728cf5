// The playing fields: the pattern of the field a round is played on.
#pragma once

// Calls the pattern routine of field f (nothing for field 1).
void draw_field_pattern(int f);
