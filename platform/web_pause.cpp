// A held round on the page, as in the window: no game time passes, so the
// play loop, the tone queue and every wait stand still; the sound is silent
// and the canvas shows the picture overlaid until a key or a pad button.
#include <emscripten.h>

#include "platform/web_internal.h"

namespace {

constexpr int kHeldNapMs = 5;

EM_JS(void, page_hold_audio, (int held), { Module.strandor.holdAudio(!!held); });

}  // namespace

// The page lost the focus or was hidden.
extern "C" EMSCRIPTEN_KEEPALIVE void web_page_left() { hold_round(); }

void web_hold_while_paused() {
    page_hold_audio(1);
    // Key events, pads and animation frames come in while the game sleeps.
    while (game_time_held()) {
        emscripten_sleep(kHeldNapMs);
        web_read_pads();
    }
    page_hold_audio(0);
}
