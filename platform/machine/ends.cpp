// SIGTERM, SIGINT and SIGHUP end the game at its next wait, not wherever
// they land: a save under way is finished first, nothing is left half done,
// and a fatal report on show still ends with its non-zero status.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

#include "platform/machine/ends.h"
#include "platform/machine/backend.h"

namespace machine {
bool in_fatal_report = false;
}

namespace {

// The signal that came, 0 for none.
volatile std::sig_atomic_t stop_signalled = 0;
// Wakes a wait that sleeps in poll() rather than in the game's own waits.
int wake_pipe[2] = {-1, -1};

extern "C" void on_stop_signal(int signal) {
    stop_signalled = signal;
    if (wake_pipe[1] >= 0) {
        const int saved = errno;
        [[maybe_unused]] const auto written = write(wake_pipe[1], "!", 1);
        errno = saved;
    }
}

// `signal` 0: the close button.
[[noreturn]] void end_as_asked(int signal) {
    const int status = machine::in_fatal_report ? 1 : 0;
    machine::replay_hooks->ended_on_request(status, signal);
    std::fflush(stdout);
    backend_exit(status);
}

}  // namespace

void catch_stop_signals() {
    if (wake_pipe[0] < 0 && pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) wake_pipe[0] = wake_pipe[1] = -1;
    struct sigaction action{};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no restart: a blocking read returns to look at the flag
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
    // A write past the file-size limit then fails with EFBIG, as on a full
    // disk, instead of killing the game.
    std::signal(SIGXFSZ, SIG_IGN);
}

int stop_signal_fd() { return wake_pipe[0]; }

void end_if_stop_signalled() {
    const int signal = stop_signalled;
    if (!signal) return;
    char drained[16];
    while (wake_pipe[0] >= 0 && read(wake_pipe[0], drained, sizeof drained) > 0) {
    }
    stop_signalled = 0;
    end_as_asked(signal);
}

void end_on_request() { end_as_asked(0); }

void end_program(int status) { backend_exit(status); }
