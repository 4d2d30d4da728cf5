// PLACEHOLDER until the intro lands: the hand-over it must leave behind.
#include "platform/platform.h"
#include "shell/shell.h"

void run_intro() {
    set_display_mode(DisplayMode::Graphics640);
    play_music("MF");
    play_music("MB");
    set_display_mode(DisplayMode::Graphics320);
}
