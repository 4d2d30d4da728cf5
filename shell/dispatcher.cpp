#include "shell/screens.h"

#include "shell/shell.h"

void run_screens(Screen next) {
    for (;;) {
        switch (next) {
        case Screen::MainMenu: next = main_menu(); break;
        case Screen::Match: next = start_match(); break;
        case Screen::SetupMenu: next = setup_menu(); break;
        case Screen::ColorMenu: next = color_menu(); break;
        case Screen::TrackMenu: next = track_menu(); break;
        case Screen::InfoMenu: next = info_menu(); break;
        case Screen::Quit: quit_program();
        }
    }
}
