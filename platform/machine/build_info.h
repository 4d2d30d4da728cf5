// Facts of the build, filled in by CMake (build_info.cpp.in beside this): the
// one version of the program and its package, and where an install puts the
// data that ships with the game. The shell's --version reads it too.
#pragma once

extern const char* const kProgramVersion;  // "1.0.0"
extern const char* const kDataFolder;      // as configured, for example /usr/local/share/strandor
extern const char* const kDataFromProgram; // the same from the program's folder: ../share/strandor
