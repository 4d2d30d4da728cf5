/*
 * Clears the screen, goes back to text mode and ends the program.
 */
#include "platform/platform.h"
#include "shell/shell.h"

void quit_program() {
    clear_screen();
    set_display_mode(DisplayMode::Text80);
    end_program(0);
}
