// The remaining hooks of the window backend.
#include <unistd.h>

#include <cstdlib>

#include "platform/sdl/backend.h"

#include "platform/machine/backend.h"
#include "platform/replay/replay.h"
#include "platform/screen/screen.h"
#include "platform/sdl/sdl.h"
#include "platform/sound/tone_queue.h"

namespace {

void display_mode_changed() {
    // The exit mode needs no picture, so a program that never draws never
    // opens a window.
    if (machine::screen.mode != DisplayMode::Text80 && !sdl_has_window()) {
        sdl_open_window();
        sdl_open_audio();
        sdl_open_pads();
    }
    sdl_mode_changed();
    sdl_skip_mode_changed();
}

void palette_written(int, const Rgb6&) {}

void tone_scheduled(const Tone& tone) {
    sdl_open_audio();
    // A replay run four times faster is watched, not heard.
    if (!machine::replay.fast) sdl_queue_tone(tone);
}

bool has_screen() { return sdl_has_window(); }

// Started from a desktop, nobody reads standard error: the report needs the
// window, even when nothing had opened it yet. In the window someone can
// always press a key.
bool fatal_report(const std::string&) {
    if (!sdl_has_window() && !isatty(STDERR_FILENO)) sdl_open_window_quietly();
    return true;
}

void exit_program(int status) { sdl_shut_down(status); }

}  // namespace

void sdl_shut_down(int status) {
    sdl_close_audio();
    sdl_close_pads();
    sdl_close_window();
    SDL_Quit();
    std::exit(status);
}

const Backend sdl_backend = {sdl_advance, display_mode_changed, palette_written, tone_scheduled,
                             has_screen, fatal_report, exit_program};
