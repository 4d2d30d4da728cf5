// Runs part of a test in a child process under an alarm, so that a hang,
// a crash or a change of user ends only the child.
#pragma once

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

// Runs `body` in a child process, as the user "nobody" when asked and we are
// root (so that permissions hold as they do for a player), and returns what
// it returned, or how the child died.
inline std::string in_child(bool unprivileged, const std::function<std::string()>& body) {
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return "no pipe";
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipe_fds[0]);
        alarm(10);
        std::string out;
        if (unprivileged && geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
            out = "could not become nobody";
        else
            out = body();
        [[maybe_unused]] const auto written = write(pipe_fds[1], out.data(), out.size());
        _exit(0);
    }
    close(pipe_fds[1]);
    std::string out;
    char buffer[512];
    for (ssize_t n; (n = read(pipe_fds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<std::size_t>(n));
    close(pipe_fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFSIGNALED(status)) return "the child died of signal " + std::to_string(WTERMSIG(status));
    return out;
}
