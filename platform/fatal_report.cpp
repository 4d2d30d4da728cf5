#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/backend.h"
#include "platform/machine.h"

namespace {

// "void load_settings()" -> "load_settings"
std::string routine_name(const char* signature) {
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
    if (tcgetattr(STDIN_FILENO, &saved) != 0) return;
    termios raw = saved;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    char byte = 0;
    [[maybe_unused]] const auto got = read(STDIN_FILENO, &byte, 1);
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
}

void show_on_screen(const std::string& error, const std::string& place, const std::string& prompt) {
    if (machine.screen.mode == DisplayMode::Text80) set_display_mode(DisplayMode::Graphics320);
    reset_view();
    clear_screen();
    set_palette_entry(0, pack_color(0, 0, 0));
    set_palette_entry(15, pack_color(63, 63, 63));
    set_text_color(15);
    set_text_position(1, 1);
    print_text(error, LineEnd::Yes);
    print_text(place, LineEnd::Yes);
    print_text(prompt, LineEnd::Yes);
}

}  // namespace

void fatal_report(std::string_view error, std::source_location where) {
    const std::string place = "in " + routine_name(where.function_name()) + " (" +
                              base_name(where.file_name()) + ", line " + std::to_string(where.line()) + ")";
    const std::string prompt = "Hit any key to return to system";
    const std::string text = std::string(error) + "\n" + place + "\n" + prompt;
    if (machine.fatal_report_to_stderr) {
        std::fprintf(stderr, "%s\n", text.c_str());
        std::fflush(stderr);
    }

    const bool screen = backend_has_screen();
    if (screen) show_on_screen(std::string(error), place, prompt);
    bool wait = backend_fatal_report(text);
    // A replay waits as the recording did, and never on a terminal.
    if (replay_playing()) wait = replay_fatal_report_waits(screen);
    if (wait) {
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
