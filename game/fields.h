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

// A thin spike: an arc a thousandth of a radian long from angle a / 1000,
// both ends joined to the centre. Shared by straw, spluts and explosion debris.
void draw_spike(double cx, double cy, double radius, long a, int color);

// Calls the pattern routine of field f (nothing for field 1).
void draw_field_pattern(int f);
