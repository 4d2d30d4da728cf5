// The fatal report (fatal_report in platform/platform.h) is what a failed
// file operation ends with: it draws on the screen and waits on the
// keyboard, so it stands above both.
#pragma once

#include <string>
#include <vector>

namespace machine {
extern std::vector<std::string> missing_file_hint;  // set_missing_file_hint
}

// Lines the report of a missing settings file ends with, before its prompt.
void set_missing_file_hint(std::vector<std::string> lines);
