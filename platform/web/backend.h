// The browser backend: the page's program chooses it with
// use_backend(web_backend) before anything else.
#pragma once

#include "platform/machine/backend.h"

extern const Backend web_backend;

// The settings file the game reads: its name and how many numbers it holds,
// for checking an upload as the game's reader would. The program hands them
// in, since the file's layout is the game's, not the platform's.
void web_settings_file(const char* name, int numbers);

// When the page asked for an online session (create, join or watch a room),
// joins it and holds the program in the room screen until the session
// starts, then returns true: the program then runs the game as ever, in
// the session. False when the page asked for none.
bool web_begin_session(const char* settings_file);
