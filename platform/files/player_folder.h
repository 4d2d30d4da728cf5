// Where an installed game keeps each player's settings: a folder of their
// own, holding a copy of the STRANDOR.CFG that ships with the game.
#pragma once

#include <source_location>
#include <string>
#include <vector>

// $XDG_DATA_HOME/strandor, or ~/.local/share/strandor when XDG_DATA_HOME is
// unset or not an absolute path; "" when there is no home folder either.
std::string player_folder();

// The shipped file of the program at `program` (a path): in
// ../share/strandor beside its folder, as an install lays it out; "" if absent.
std::string shipped_settings_beside(const std::string& program);
// Beside the running program, else in the data folder configured at build
// time; "" when neither holds it.
std::string shipped_settings();

// Makes `folder` and any missing parents (mode 0700), puts a copy of
// `shipped` there unless the folder already holds a STRANDOR.CFG (a link
// included: it is neither followed nor replaced), and makes it the working
// folder. Any failure removes the folders this call made and ends the
// program with the fatal report.
void enter_folder(const std::string& folder, const std::string& shipped,
                  std::source_location where = std::source_location::current());
// The same for player_folder() and shipped_settings().
void enter_player_folder(std::source_location where = std::source_location::current());
