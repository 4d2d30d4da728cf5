#pragma once

// "STRANDOR.CFG" in the working directory: 12 lines, 47 numbers.
constexpr const char* kSettingsFileName = "STRANDOR.CFG";

void load_settings();
void save_settings();
