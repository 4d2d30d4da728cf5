#include "platform/replay/viewer.h"

#include "platform/input/input.h"
#include "platform/present/overlay.h"
#include "platform/replay/replay.h"

namespace {

constexpr std::size_t kLineLength = 48;   // characters before a note wraps

// A long note broken at blanks into lines that fit.
void add_wrapped(std::vector<std::string>& lines, const std::string& text) {
    std::string line;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(at, end - at);
        if (!line.empty() && line.size() + 1 + word.size() > kLineLength) {
            lines.push_back(line);
            line.clear();
        }
        if (!line.empty()) line += ' ';
        line += word;
        at = end + 1;
    }
    if (!line.empty()) lines.push_back(line);
}

std::vector<std::string> watch_overlay_lines() {
    const ReplaySession& r = machine::replay;
    if (!r.note.empty()) {
        std::vector<std::string> lines;
        add_wrapped(lines, r.note);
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
    return machine::input.held || (r.mode == ReplayMode::Watching && r.paused && !r.stop);
}
