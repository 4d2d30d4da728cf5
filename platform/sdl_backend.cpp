// The remaining hooks of the window backend.
#include <cstdlib>

#include "platform/backend.h"
#include "platform/sdl_internal.h"

void backend_display_mode_changed() {
    // The exit mode needs no picture, so a program that never draws never
    // opens a window.
    if (machine.screen.mode != DisplayMode::Text80 && !sdl_has_window()) {
        sdl_open_window();
        sdl_open_audio();
    }
    sdl_mode_changed();
}

void backend_palette_written(int, Rgb6) {}

void backend_tone_scheduled(const Tone& tone) {
    sdl_open_audio();
    sdl_queue_tone(tone);
}

bool backend_has_screen() { return sdl_has_window(); }

void sdl_shut_down(int status) {
    sdl_close_audio();
    sdl_close_window();
    SDL_Quit();
    std::exit(status);
}

void backend_exit(int status) { sdl_shut_down(status); }
