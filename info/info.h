// The info menu's pages. Each page clears the screen, draws itself, waits
// for a key and returns; the info menu then redraws itself.
#pragma once

#include <span>
#include <string_view>

void draw_info_screen();        // info/info_screen.cpp: the balls and the five entries
void show_about_page();         // info/about_page.cpp
void show_keyboard_page();      // info/keyboard_page.cpp
void show_how_to_play_pages();  // info/how_to_play_pages.cpp
void show_config_help_pages();  // info/config_help_pages.cpp

// "(Press a key to continue). . . " on row 23, then waits for any key.
void page_prompt();             // info/page_prompt.cpp
// Polls until a key comes and throws it away; Esc and arrows count too.
void wait_for_any_key();        // info/page_prompt.cpp
// Column 1 of `row`, in `color`, with a line end.
void print_page_line(int row, int color, std::string_view text);

// The wording of the text pages, one entry per line from the page's first row.
extern const std::span<const std::string_view> kHowToPlayText[3];
extern const std::span<const std::string_view> kConfigHelpText[4];
