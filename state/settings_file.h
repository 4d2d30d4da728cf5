// The settings file's layout, beside the state it fills (state/).
#pragma once

// "STRANDOR.CFG" in the working directory: 12 lines, 47 numbers.
constexpr const char* kSettingsFileName = "STRANDOR.CFG";
constexpr int kSettingsNumbers = 47;

void load_settings();
void save_settings();
