/*
 * Chooses the text laid over a watched replay and tells callers whether game time is held. Both
 * read the shared replay session afresh and keep nothing, so a change of pause, speed or note
 * shows only when show_watch_overlay is called again.
 */
#include "platform/replay/viewer.h"

#include "platform/input/input.h"
#include "platform/present/overlay.h"
#include "platform/replay/replay.h"
#include "platform/screen/word_wrap.h"

namespace {

constexpr std::size_t kLineLength = 48;   // characters before a note wraps

std::vector<std::string> watch_overlay_lines() {
    const ReplaySession& r = machine::replay;
    // A note wins over pause and speed: its wrapped lines replace the key hints.
    if (!r.note.empty()) {
        std::vector<std::string> lines = wrap_words(r.note, kLineLength);
        lines.push_back("Esc to leave");
        return lines;
    }
    if (r.paused) return {"Replay paused   Space go on   Esc end"};
    if (r.fast) return {"Replay 4x   Space pause   Right 1x   Esc end"};
    return {"Replay   Space pause   Right 4x   Esc end"};
}

}  // namespace

void show_watch_overlay() {
    if (machine::replay.mode == ReplayMode::Watching)
        show_overlay(watch_overlay_lines(), false, OverlayPlace::Corner);
    else
        hide_overlay();
}

bool game_time_held() {
    const ReplaySession& r = machine::replay;
    // A viewer's pause counts only while Watching and until stop is set; a held round counts in
    // every mode.
    return machine::input.held || (r.mode == ReplayMode::Watching && r.paused && !r.stop);
}
