// Program start, palette plan, main menu and exit.
#pragma once

[[noreturn]] void start_up();   // shell/start_up.cpp: seed, settings, intro, palette, main menu
void set_up_palette();          // shell/palette_plan.cpp
void draw_main_menu();          // shell/main_menu.cpp
[[noreturn]] void quit_program();  // shell/quit.cpp: clear, Text80, exit status 0
void run_intro();               // shell/intro.cpp
