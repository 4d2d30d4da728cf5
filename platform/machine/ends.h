// The ways out of the program that nobody in the game chose: the close
// button, a stop signal, and a fatal report on show (end_program and
// catch_stop_signals are the game's, in platform/platform.h).
#pragma once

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
