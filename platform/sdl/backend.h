// The window backend: a program that plays in a window chooses it with
// use_backend(sdl_backend) before anything else.
#pragma once

#include "platform/machine/backend.h"

extern const Backend sdl_backend;
