// The window's online play: WebSocket links, and a rooms server of its own.
#pragma once

#include "program/program.h"

extern const OnlinePlay window_online_play;
