/*
 * Ends the program with a report of the error and the place it was raised. The text goes to
 * standard error first, then onto the screen if there is one, and the backend decides whether to
 * wait for a key before the exit.
 */
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/machine.h"

namespace {

// "void load_settings()" -> "load_settings"
std::string routine_name(const char* signature) {
    // The parameter list goes first because it may hold blanks and scopes of its own: "int
    // a::b(std::string c, int d)" becomes "int a::b", then "a::b", then "b".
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

void wait_for_terminal_key() {
    termios saved{};
    // Fails when standard input is no terminal, and then there is no wait.
    if (tcgetattr(STDIN_FILENO, &saved) != 0) return;
    termios raw = saved;
    // Without ICANON a single key arrives before Enter is pressed; the saved settings go back
    // afterwards, as they would otherwise outlive the program.
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    char byte = 0;
    [[maybe_unused]] const auto got = read(STDIN_FILENO, &byte, 1);
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
}

void show_on_screen(const std::vector<std::string>& lines) {
    if (machine.screen.mode == DisplayMode::Text80) set_display_mode(DisplayMode::Graphics320);
    reset_view();
    clear_screen();
    // The palette may hold other colours by now, so black and white are set again to keep the
    // report readable.
    set_palette_entry(0, pack_color(0, 0, 0));
    set_palette_entry(15, pack_color(63, 63, 63));
    set_text_color(15);
    set_text_position(1, 1);
    for (const std::string& line : lines) print_text(line, LineEnd::Yes);
}

}  // namespace

void fatal_report(std::string_view error, std::source_location where) {
    const std::string place = "in " + routine_name(where.function_name()) + " (" +
                              base_name(where.file_name()) + ", line " + std::to_string(where.line()) + ")";
    std::vector<std::string> lines = {std::string(error), place};
    if (error == "File not found")
        lines.insert(lines.end(), machine.missing_file_hint.begin(), machine.missing_file_hint.end());
    lines.push_back("Hit any key to return to system");
    std::string text = lines.front();
    for (std::size_t i = 1; i < lines.size(); ++i) text += "\n" + lines[i];
    if (machine.fatal_report_to_stderr) {
        std::fprintf(stderr, "%s\n", text.c_str());
        std::fflush(stderr);
    }

    const bool screen = backend_has_screen();
    if (screen) show_on_screen(lines);
    if (backend_fatal_report(text)) {
        // With a screen the key comes from poll_key, otherwise from the terminal.
        if (screen) {
            while (poll_key().empty()) {
            }
        } else if (isatty(STDIN_FILENO)) {
            wait_for_terminal_key();
        }
    }
    backend_exit(1);
}

void end_program(int status) { backend_exit(status); }
