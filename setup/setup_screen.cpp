#include "platform/platform.h"
#include "screens/menu_cursor.h"
#include "setup/setup.h"

namespace {

const char* const kSetupLabels[] = {
    "Cycle 1 is :", "Cycle 2 is :", "Cycle 3 is :", "Cycle 4 is :",
    "Speed Delay :", "Rounds :", "Sound is :", "Walls are :", "SelfHit is :",
    "Cycle Location is :", "Grid is :", "Configure Colors", "Specify Race Track",
    "Save Config", "Load Config", "Quit Main Menu",
};
constexpr int kFirstRow = 5;

// Value column of the switches on rows 11..15, just past each label.
constexpr int kSwitchColumn[] = {18, 19, 20, 27, 17};

// A value the menus never produce (a hand-edited file) reads as blanks of the
// field's width, so a reload never leaves the old text standing.
const char* cycle_mode_text(i16 mode) {
    switch (mode) {
    case Off: return "OFF  ";
    case Human: return "HUMAN";
    case Cpu: return "CPU  ";
    default: return "     ";
    }
}

const char* switch_text(i16 value) {
    switch (value) {
    case 0: return "Off";
    case 1: return "On ";
    default: return "   ";
    }
}

}  // namespace

i16& setup_switch(int row) {
    GameSettings& s = game.settings;
    switch (row) {
    case 11: return s.sound_on;
    case 12: return s.walls_on;
    case 13: return s.self_hit_on;
    case 14: return s.marker_on;
    default: return s.grid_on;
    }
}

void print_cycle_mode(int k) {
    set_text_color(17);
    set_text_position(4 + k, 20);
    print_text(cycle_mode_text(game.settings.cycle_mode[k]), LineEnd::Yes);
}

void print_speed_delay() {
    set_text_color(18);
    set_text_position(9, 20);
    print_number(game.settings.speed_delay, LineEnd::No);
    // Covers the tail of a longer number printed before.
    print_text("   ", LineEnd::Yes);
}

void print_rounds() {
    set_text_color(18);
    set_text_position(10, 15);
    print_number(game.settings.round_count, LineEnd::Yes);
}

void print_switch(int row) {
    set_text_color(18);
    set_text_position(row, kSwitchColumn[row - 11]);
    print_text(switch_text(setup_switch(row)), LineEnd::Yes);
}

void draw_setup_screen() {
    clear_screen();
    for (int i = 0; i <= 15; ++i) {
        draw_box(i, i, 320 - i, 200 - i, 215 - i);
    }
    set_text_color(15);
    for (int i = 0; i < 16; ++i) {
        set_text_position(kFirstRow + i, 7);
        print_text(kSetupLabels[i], LineEnd::Yes);
    }
}

void show_setup_values() {
    for (int k = 1; k <= 4; ++k) print_cycle_mode(k);
    print_speed_delay();
    print_rounds();
    for (int row = 11; row <= 15; ++row) print_switch(row);
    move_menu_cursor(game.menu_row, game.menu_move);
}
