// The game's command-line options. With none it plays as it always has.
#pragma once

#include <string>

struct CommandLine {
    std::string record;   // --record FILE: write a replay of this session
    std::string replay;   // --replay FILE: play one back in the window
    bool check = false;   // --check: ... or check it, with no window
};

// False with one line for standard error when the options make no sense.
bool parse_command_line(int argc, const char* const* argv, CommandLine& options, std::string& error);
