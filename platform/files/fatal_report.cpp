/*
 * Builds the report of a fatal error, shows it and ends the program. The backend is asked before
 * anything is drawn, since it may open a screen for the report and also says whether to wait for a
 * key. During a replay the recorded answer overrides the backend's, and nothing goes to standard
 * error.
 */
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/files/fatal_report.h"
#include "platform/machine/backend.h"
#include "platform/machine/ends.h"
#include "platform/machine/replay_hooks.h"
#include "platform/machine/test_seam.h"
#include "platform/screen/screen.h"
#include "platform/screen/word_wrap.h"

namespace machine {
std::vector<std::string> missing_file_hint;
}

namespace {

// "void load_settings()" -> "load_settings"
std::string routine_name(const char* signature) {
    // For "int a::b(std::string c, int d)" the cuts leave "int a::b", "a::b" and "b"; cutting the
    // parameters first keeps their blanks and scopes out of the later searches.
    std::string s = signature;
    const auto paren = s.find('(');
    if (paren != std::string::npos) s.erase(paren);
    const auto blank = s.rfind(' ');
    if (blank != std::string::npos) s.erase(0, blank + 1);
    const auto scope = s.rfind("::");
    if (scope != std::string::npos) s.erase(0, scope + 2);
    return s.empty() ? "?" : s;
}

std::string base_name(const char* path) {
    std::string s = path;
    const auto slash = s.find_last_of("/\\");
    return slash == std::string::npos ? s : s.substr(slash + 1);
}

// Returns on a key, or when a stop signal came (the caller then ends).
void wait_for_terminal_key() {
    termios saved{};
    if (tcgetattr(STDIN_FILENO, &saved) != 0) return;
    termios raw = saved;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    // The stop descriptor may be negative, and then only the terminal is watched.
    pollfd waits[2] = {{STDIN_FILENO, POLLIN, 0}, {stop_signal_fd(), POLLIN, 0}};
    const nfds_t count = stop_signal_fd() >= 0 ? 2 : 1;
    // With a stop descriptor an interrupted poll is simply repeated; without one the interruption
    // itself ends the wait.
    while (poll(waits, count, -1) < 0 && errno == EINTR && count == 2) {
    }
    // Read only when a byte is ready, as after a stop signal the read would block and hold up the
    // exit.
    if (waits[0].revents & POLLIN) {
        char byte = 0;
        [[maybe_unused]] const auto got = read(STDIN_FILENO, &byte, 1);
    }
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
}

void show_on_screen(const std::vector<std::string>& texts) {
    if (machine::screen.mode == DisplayMode::Text80) set_display_mode(DisplayMode::Graphics320);
    reset_view();
    clear_screen();
    set_palette_entry(0, pack_color(0, 0, 0));
    set_palette_entry(15, pack_color(63, 63, 63));
    set_text_color(15);
    // Rows are counted across all texts: if the first wraps into three lines, the second starts on
    // row 4.
    int row = 1;
    for (const std::string& text : texts) {
        std::vector<std::string> wrapped = wrap_words(text, static_cast<std::size_t>(machine::screen.text_columns));
        // An empty line of the report still takes its row.
        if (wrapped.empty()) wrapped.emplace_back();
        for (const std::string& line : wrapped) {
            set_text_position(row++, 1);
            print_text(line, LineEnd::No);
        }
    }
}

}  // namespace

void fatal_report(std::string_view error, std::source_location where) {
    machine::in_fatal_report = true;
    const std::string place = "in " + routine_name(where.function_name()) + " (" +
                              base_name(where.file_name()) + ", line " + std::to_string(where.line()) + ")";
    // With a hint of two lines, "File not found" gives five texts: error, place, both hint lines
    // and the prompt. Any other error text leaves the hint out.
    std::vector<std::string> lines = {std::string(error), place};
    if (error == "File not found")
        lines.insert(lines.end(), machine::missing_file_hint.begin(), machine::missing_file_hint.end());
    lines.push_back("Hit any key to return to system");
    std::string text = lines.front();
    for (std::size_t i = 1; i < lines.size(); ++i) text += "\n" + lines[i];
    // A replayed report would read as this program's own: the replayed
    // screen shows it.
    const std::optional<bool> replayed = machine::replay_hooks->fatal_report_waits();
    if (!replayed && !machine::test_seam.quiet_fatal_reports) {
        std::fprintf(stderr, "%s\n", text.c_str());
        std::fflush(stderr);
    }

    // Noted before the backend can open a screen, because a replay must know what was there
    // beforehand.
    const bool had_screen = backend_has_screen();
    // The backend may open a screen just for the report.
    bool wait = backend_fatal_report(text);
    bool screen = backend_has_screen();
    // A replay waits as the recording did, and never on a terminal: where
    // the recording waited, a screen showed the report.
    if (replayed) {
        // A recorded wait makes screen true, so the terminal branch below cannot run in a replay.
        // Without a recorded wait, a screen opened just for this report is not drawn on.
        wait = *replayed;
        screen = had_screen || wait;
    }
    if (screen) {
        show_on_screen(lines);
        if (wait) {
            while (poll_key().empty()) {
            }
        }
    } else if (wait && isatty(STDIN_FILENO)) {
        wait_for_terminal_key();
    }
    backend_exit(1);
}

// Replaces any earlier hint as a whole; an empty list removes it.
void set_missing_file_hint(std::vector<std::string> lines) { machine::missing_file_hint = std::move(lines); }
