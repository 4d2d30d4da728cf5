// A held round in the window: no game time passes, so the play loop, the
// tone queue and every wait stand still; the speaker is silent and the
// picture stays, overlaid, until a press resumes.
#include "platform/sdl_internal.h"

namespace {

constexpr Uint32 kHeldPumpMs = 5;

}  // namespace

void sdl_hold_while_paused(GameTime reached) {
    sdl_hold_audio(true);
    sdl_show_again();
    while (machine.input.held) {
        sdl_present_if_due(reached);
        SDL_Delay(kHeldPumpMs);
        sdl_pump_events();
    }
    sdl_hold_audio(false);
    sdl_show_again();
}
