// "Skip intro": from the call on, the intro's game time runs as fast as the
// page lets it and silently, until the intro hands over to the 320 x 200
// screen. The game still runs all of it, so it reaches the main menu with
// the same screen memory. One call, so that an online session can apply it
// at a tick of its own.
#include <emscripten.h>

#include "platform/web/web.h"
#include "platform/screen/screen.h"

namespace {

bool skipping = false;
bool handed_over = false;

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE int web_skip_intro() {
    if (handed_over) return 0;
    if (web_press_skip_intro()) return 0;
    web_apply_skip_intro();
    return 1;
}

void web_apply_skip_intro() {
    if (handed_over) return;
    skipping = true;
    web_silence_audio();
}

bool web_skipping() { return skipping; }

void web_skip_mode_changed() {
    if (machine::screen.mode != DisplayMode::Graphics320) return;
    handed_over = true;
    skipping = false;
}
