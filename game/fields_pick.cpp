#include "game/match.h"
#include "platform/platform.h"
#include "state/state.h"

void pick_field() {
    i16* enabled = game.settings.track_enabled;
    bool any = false;
    for (int f = 1; f <= kFieldCount; ++f)
        if (enabled[f] == 1) any = true;
    if (!any) enabled[1] = 1;
    // Fields 1 and 12 sit at the ends of the rounded draw and so come up
    // half as often as the others.
    long n = 0;
    do {
        n = round_half_even(next_random() * 11);
    } while (enabled[n + 1] == 0);
    game.round_field = static_cast<i16>(n + 1);
}
