// What the player asked for on the command line. Adding an option is one
// field here and one row in the table of shell/command_line.cpp; --help
// lists the rows.
#pragma once

#include <span>
#include <string>
#include <vector>

struct CommandLine {
    bool help = false;
    bool version = false;
    bool user_data = false;
    std::string record;  // write a replay of the session here
    bool overwrite = false;  // ... where an earlier replay may be
    std::string replay;  // play this replay back
    bool check = false;  // ... on the headless twin, comparing every checkpoint
    bool host = false;   // make a room and play online as its host
    std::string host_at; // ... on the rooms server at ws://HOST:PORT; "" runs one in the game
    std::string join;    // play online in the room at ws://HOST:PORT/CODE
    std::string watch;   // watch the room at ws://HOST:PORT/CODE
    std::string name;    // how the others in the room see this player
    std::string error;  // why the command line cannot be followed; "" when it can
};

struct OptionRow {
    const char* name;                 // "--help"
    const char* alias;                // "-h", or nullptr
    bool CommandLine::*flag;          // set by the option, or nullptr
    std::string CommandLine::*value;  // or this takes the option's value (with `flag` too: a value may follow)
    const char* value_name;           // how --help names the value: "FILE"
    const char* help;                 // one short line
};

std::span<const OptionRow> command_line_options();

// A value is the next argument or follows "=" ("--record=FILE"), never
// empty, and an option with a value is given once. "--" ends the options.
CommandLine parse_command_line(std::span<const std::string> args,
                               std::span<const OptionRow> options = command_line_options());

// Usage, options, keys and where the settings live; `player_folder` is
// where --user-data plays ("" when there is no home folder).
std::string help_text(const std::string& player_folder,
                      std::span<const OptionRow> options = command_line_options());
std::string version_text();

// What the report of a missing settings file adds: how to start in the
// player's own folder instead. Each line fits the window's 40 columns.
std::vector<std::string> missing_settings_hint();
