// The obstacle patterns of playing fields 2..12. Each expects the view set
// to the playable area (relative), draws in colour 7 only, leaves the view.
#pragma once

void draw_spaced_squares();
void draw_full_squares();
void draw_inkblots();
void draw_sand();
void draw_slanted_lines();
void draw_straight_lines();
void draw_circle_frags();
void draw_squiggles();
void draw_boxes();
void draw_straw();
void draw_spluts();
