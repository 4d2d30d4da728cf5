// Game time held in the window: a round paused, or a watched replay paused
// by its viewer or stopped at its note. No game time passes, so the play
// loop, the tone queue and every wait stand still; the speaker is silent and
// the picture stays, overlaid, until what held it lets go.
#include "platform/input/input.h"
#include "platform/machine/game_time.h"
#include "platform/replay/viewer.h"
#include "platform/sdl/sdl.h"

void sdl_hold_while_paused(GameTime reached) {
    sdl_hold_audio(true);
    sdl_show_again();
    while (game_time_held()) {
        sdl_present_if_due(reached);
        // A key wakes it at once; a pad is read once a refresh.
        sdl_wait_for_events(std::chrono::nanoseconds(1'000'000'000 / kRefreshHz));
    }
    sdl_hold_audio(false);
    sdl_show_again();
}
