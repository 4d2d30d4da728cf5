// The numbers of the settings file, taken from its bytes in memory: a
// function of those bytes and the place reached, so it needs no disk.
#pragma once

#include <cstdint>
#include <string>

#include "platform/machine.h"

struct ParsedNumber {
    std::int16_t value = 0;
    std::string error;  // the fatal report's text, "" when a number was read
};

// The next number from file.at on, by the comma-and-line rules; moves
// file.at and file.line past it.
ParsedNumber parse_number(SettingsFile& file);
