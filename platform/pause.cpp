/*
 * Keeps the round's held flag and the pause overlay in step: holding shows it, a resuming press
 * hides it.
 */
#include "platform/machine.h"

void hold_round() {
    Input& in = machine.input;
    if (!in.in_round || in.held) return;
    in.held = true;
    show_overlay("PAUSED", "", true);
}

bool held_takes_press(bool resumes) {
    Input& in = machine.input;
    if (!in.held) return false;
    if (resumes) {
        in.held = false;
        hide_overlay();
    }
    return true;
}
