// The browser backend: the page's program chooses it with
// use_backend(web_backend) before anything else.
#pragma once

#include "platform/machine/backend.h"

extern const Backend web_backend;

// The settings file the game reads: its name and how many numbers it holds,
// for checking an upload as the game's reader would. The program hands them
// in, since the file's layout is the game's, not the platform's.
void web_settings_file(const char* name, int numbers);
