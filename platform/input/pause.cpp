/*
 * Holding a round saves the overlay and shows PAUSED instead, and a resuming press puts the saved
 * one back; hold_round ignores a round already held, or PAUSED itself would be saved as what lay
 * under.
 */
#include "platform/input/input.h"
#include "platform/machine/replay_hooks.h"
#include "platform/present/overlay.h"

void hold_round() {
    Input& in = machine::input;
    if (!in.in_round || in.held) return;
    if (machine::replay_hooks->takes_pause()) return;
    in.held = true;
    in.under_pause = machine::overlay;
    show_overlay({"PAUSED"}, true);
}

bool held_takes_press(bool resumes) {
    Input& in = machine::input;
    if (!in.held) return false;
    if (resumes) {
        in.held = false;
        // What the pause lay over (a watched replay's controls) comes back.
        const Overlay& under = in.under_pause;
        if (under.shown)
            show_overlay(under.lines, under.dim, under.place);
        else
            hide_overlay();
    }
    return true;
}
