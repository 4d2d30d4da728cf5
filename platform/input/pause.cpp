#include "platform/machine/machine.h"
#include "platform/replay/watch_overlay.h"

void hold_round() {
    Input& in = machine.input;
    if (!in.in_round || in.held) return;
    in.held = true;
    show_overlay({"PAUSED"}, true);
}

bool held_takes_press(bool resumes) {
    Input& in = machine.input;
    if (!in.held) return false;
    if (resumes) {
        in.held = false;
        // A watched replay's controls come back from under the pause.
        show_watch_overlay();
    }
    return true;
}

bool game_time_held() {
    const ReplaySession& r = machine.replay;
    return machine.input.held || (r.mode == ReplayMode::Watching && r.paused && !r.stop);
}
