#pragma once

// The title in outline capitals and its speed lines, all in entry 199 so
// that the main menu's glow makes them pulse without redrawing.
void draw_logo();
