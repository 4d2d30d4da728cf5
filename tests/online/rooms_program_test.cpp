// The strandor-rooms program itself: its command line, its one line on
// standard output, and a clean end on SIGTERM or SIGINT.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <string>
#include <vector>

namespace {

// The -1 values mark a start that failed, which the tests catch by asking for a pid above 0.
struct Started {
    pid_t pid = -1;
    int out = -1, err = -1;
};

// Runs the program in a child whose output and errors go into two pipes. The caller has to close
// both returned ends and reap the child with wait_for.
Started start(const std::vector<std::string>& args) {
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        close(out[0]);
        close(err[0]);
        // execv wants pointers to non-const char. They point into args, which stays alive until
        // the program replaces this process.
        std::vector<char*> argv{const_cast<char*>(STRANDOR_ROOMS_PROGRAM)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and buffers copied from the
        // test process, and 127 is a status no case expects.
        _exit(127);
    }
    // The parent gives up its write ends, or reading would not see the end of the output after the
    // child has gone.
    close(out[1]);
    close(err[1]);
    return {pid, out[0], err[0]};
}

// What came on `fd` until it closed or `max_ms` passed (or the first line, if asked).
std::string read_from(int fd, int max_ms, bool one_line = false) {
    std::string text;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(max_ms);
    while (std::chrono::steady_clock::now() < until) {
        pollfd p{fd, POLLIN, 0};
        // Waits in slices of 50 ms, so the time limit is noticed even when nothing arrives. A
        // closed pipe also wakes poll, and the read below then returns 0.
        if (poll(&p, 1, 50) <= 0) continue;
        char buffer[512];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
        if (one_line && text.find('\n') != std::string::npos) break;
    }
    return text;
}

// The exit status, or -1 when it has not ended within `max_ms`.
int wait_for(pid_t pid, int max_ms) {
    for (int waited = 0; waited < max_ms; waited += 10) {
        int status = 0;
        // A death by signal comes back as 128 plus its number, so it cannot pass for a normal end
        // with status 0.
        if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        usleep(10000);
    }
    // Kills a program that hangs and then reaps it, so it does not outlive the test.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}

TEST(RoomsProgram, TheCommandLineAsksAreAnsweredWithTheirStatus) {
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* out;  // how standard output starts
        const char* err;  // a part of standard error
    };
    // Status 0 is for a question answered, 2 for a command line that cannot be understood, and 1
    // for one that is understood but names an address or folder that cannot be used.
    const std::vector<Case> cases = {
        {{"--version"}, 0, "strandor-rooms 1.0.0\n", ""},
        {{"--help"}, 0, "Usage: strandor-rooms [OPTION]...\n", ""},
        {{"-h"}, 0, "Usage: strandor-rooms [OPTION]...\n", ""},
        {{"--frobnicate"}, 2, "", "unknown option '--frobnicate'"},
        {{"now"}, 2, "", "unexpected argument 'now'"},
        {{"--listen"}, 2, "", "option '--listen' needs ADDR:PORT"},
        {{"--listen", "8000"}, 2, "", "'8000' is not ADDR:PORT"},
        {{"--listen", "localhost:8000"}, 1, "", "'localhost' is not an IP address"},
        {{"--listen=127.0.0.1:0", "--site", "/nonexistent/site"}, 1, "", "is not a folder"},
        {{"--version=2"}, 2, "", "takes no value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const Started run = start(c.args);
        ASSERT_GT(run.pid, 0);
        // Errors are read after standard output has closed, so what the program writes there must
        // fit in the pipe until then.
        const std::string out = read_from(run.out, 3000), err = read_from(run.err, 3000);
        EXPECT_EQ(wait_for(run.pid, 3000), c.status);
        EXPECT_EQ(out.substr(0, std::string(c.out).size()), c.out);
        // An empty err matches anything, so the rows with status 0 do not check standard error.
        EXPECT_NE(err.find(c.err), std::string::npos) << err;
        close(run.out);
        close(run.err);
    }
}

TEST(RoomsProgram, ItSaysWhereItListensAndEndsCleanlyWhenTold) {
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        // Port 0 lets the system pick a free one, so the test does not depend on a fixed port.
        const Started run = start({"--listen", "127.0.0.1:0"});
        ASSERT_GT(run.pid, 0);
        // Stops at the first line, because the running server keeps its output open.
        const std::string line = read_from(run.out, 3000, true);
        EXPECT_EQ(line.rfind("strandor-rooms listening on 127.0.0.1:", 0), 0u) << line;
        // The first newline is also the last character, so nothing was printed after it.
        EXPECT_EQ(line.find('\n'), line.size() - 1) << "one line";
        // The port is what follows the last colon, and atoi stops at the newline.
        const int port = std::atoi(line.substr(line.rfind(':') + 1).c_str());
        EXPECT_GT(port, 0);
        // A second server on the same port cannot listen, and says so.
        const Started second = start({"--listen", "127.0.0.1:" + std::to_string(port)});
        const std::string refusal = read_from(second.err, 3000);
        EXPECT_EQ(wait_for(second.pid, 3000), 1);
        EXPECT_NE(refusal.find("cannot listen on 127.0.0.1:" + std::to_string(port)), std::string::npos) << refusal;
        kill(run.pid, signal);
        // Without handling of its own the program would die by the signal, and this would give 143
        // for SIGTERM or 130 for SIGINT.
        EXPECT_EQ(wait_for(run.pid, 3000), 0);
        for (const int fd : {run.out, run.err, second.out, second.err}) close(fd);
    }
}

}  // namespace
