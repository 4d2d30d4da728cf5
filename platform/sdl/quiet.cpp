/*
 * Points standard error at /dev/null and back, through a saved duplicate descriptor.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "platform/sdl/sdl.h"

int sdl_silence_stderr() {
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
        dup2(null, STDERR_FILENO);
        close(null);
    }
    return saved;
}

void sdl_restore_stderr(int saved) {
    if (saved < 0) return;
    // Text buffered while silenced must drain before the old target returns.
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
}
