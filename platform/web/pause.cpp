// A held round on the page, as in the window: no game time passes, so the
// play loop, the tone queue and every wait stand still; the sound is silent
// and the canvas shows the picture overlaid until a key or a pad button.
#include <emscripten.h>

#include "platform/input/input.h"
#include "platform/replay/viewer.h"
#include "platform/web/web.h"

namespace {

// Only a key or a pad lets held game time go on: a key ends the wait itself,
// and with a pad connected every wait ends soon enough to read it.
constexpr double kHeldWaitMs = 250;

EM_JS(void, page_hold_audio, (int held), { Module.strandor.holdAudio(!!held); });

}  // namespace

// The page lost the focus or was hidden; an online session plays on.
extern "C" EMSCRIPTEN_KEEPALIVE void web_page_left() {
    if (!web_in_session()) hold_round();
}

void web_hold_while_paused() {
    page_hold_audio(1);
    while (game_time_held()) web_yield(kHeldWaitMs, false);
    page_hold_audio(0);
}
