// Where the program can end: at every wait of the core (a stop signal, a
// replay reaching its end), at the close button, after a fatal report, or
// when the game ends it (end_program and catch_stop_signals are the game's,
// in platform/platform.h). The core waits and ends only through here.
#pragma once

#include <cstdlib>

#include "platform/machine/backend.h"
#include "platform/machine/game_time.h"
#include "platform/machine/replay_hooks.h"

namespace machine {
extern bool in_fatal_report;  // every way out now ends with status 1
}

// A way out that the user or the system asked for (the close button, a stop
// signal): status 0, but 1 while a fatal report is on show.
[[noreturn]] void end_on_request();
// Ends the program so when SIGTERM, SIGINT or SIGHUP came since the last look.
void end_if_stop_signalled();
// Readable once a stop signal came, for waits outside the game's own.
int stop_signal_fd();

// A wait of the core: a stop signal is taken before it, where playback looks
// for the end of a recording cut short, so both see the same moment.
inline void backend_advance(GameTime target, WaitKind kind) {
    end_if_stop_signalled();
    machine::replay_hooks->before_wait();
    machine::backend->advance(target, kind);
}

// The end of the program, which a replay notes or checks first.
[[noreturn]] inline void backend_exit(int status) {
    machine::replay_hooks->session_ends(status);
    machine::backend->exit(status);
    std::abort();
}
