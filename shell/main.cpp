/*
 * Turns the command line into an exit or a game: a parse error ends with status 2, help or version
 * with status 0. Errors win over help, and help over version.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "platform/player_folder.h"
#include "shell/command_line.h"
#include "shell/shell.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    const CommandLine asked = parse_command_line(args);
    if (!asked.error.empty()) {
        std::fprintf(stderr, "strandor: %s\nTry 'strandor --help' for more information.\n", asked.error.c_str());
        return 2;
    }
    if (asked.help) {
        std::fputs(help_text(player_folder()).c_str(), stdout);
        return 0;
    }
    if (asked.version) {
        std::fputs(version_text().c_str(), stdout);
        return 0;
    }
    // Settled before start_up, which loads the settings early on and does not return.
    if (asked.user_data)
        enter_player_folder();
    else
        set_missing_file_hint(missing_settings_hint());
    start_up();
}
