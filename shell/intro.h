// The intro on the 640 x 480 screen: the maker's emblem out of a red flash,
// then the title picture out of a blue one. run_intro is in shell/shell.h.
#pragma once

#include <string_view>

// Lights the picture already drawn (invisibly) in index 15, holds it and
// fades it out; `pass` 1 holds the emblem a little longer. The last pause of
// the black gap after it is left to the next fade-in or the intro's end.
void fade_intro_picture(int red, int green, int blue, std::string_view caption, int pass);
void draw_emblem();          // shell/intro_emblem.cpp
void draw_title_picture();   // shell/intro_title.cpp
