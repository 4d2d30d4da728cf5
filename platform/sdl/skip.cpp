// A session's "Skip intro" (a page's button, reached at its tick on every
// machine): the window too runs the intro's game time unpaced and silent
// until the intro hands over to the 320 x 200 screen, so that nobody waits
// for it. The game still runs all of it, so the pictures stay the same.
#include "platform/screen/screen.h"
#include "platform/sdl/sdl.h"

namespace {

bool skipping = false;

}  // namespace

void sdl_skip_intro() {
    if (skipping || machine::screen.mode == DisplayMode::Graphics320) return;
    skipping = true;
    sdl_hold_audio(true);
}

bool sdl_skipping() { return skipping; }

void sdl_skip_mode_changed() {
    if (!skipping || machine::screen.mode != DisplayMode::Graphics320) return;
    skipping = false;
    sdl_hold_audio(false);
}
