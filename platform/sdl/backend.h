// The window backend: a program that plays in a window chooses it with
// use_backend(sdl_backend) before anything else.
#pragma once

#include "platform/machine/backend.h"

extern const Backend sdl_backend;

// The window in an online session: its waits while the session holds game
// time show the overlay (the room screen, over a black picture) and wake
// when the link has a message, readable on `link_fd` (-1: by time only).
struct LockstepDevice;
const LockstepDevice& sdl_lockstep_device(int link_fd);
