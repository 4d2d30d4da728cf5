// The numbers of the settings file, taken from its bytes in memory: a
// function of those bytes and the place reached, so it needs no disk.
#pragma once

#include <cstdint>
#include <string>

#include "platform/files/files.h"

struct ParsedNumber {
    std::int16_t value = 0;
    std::string error;  // the fatal report's text, "" when a number was read
    // The same with the file's own bytes where the report escapes them, for
    // a page that can show any character.
    std::string error_as_is;
};

// The next number from file.at on, by the comma-and-line rules; moves
// file.at and file.line past it.
ParsedNumber parse_number(SettingsFile& file);

// Why reading `numbers` numbers from what the disk gave for `name` would
// stop the program, as open_for_reading and read_number report it; both
// texts "" when it would not. The page checks an upload with it.
struct SettingsProblem {
    std::string error, error_as_is;
};
SettingsProblem settings_problem(std::string_view name, SettingsRead read, int numbers);
