/*
 * Plays a lockstep session between several copies of the program, each in its own forked process
 * with its own folder, and returns what they left behind. A peer speaks to the test over a
 * socketpair wrapped as a Link; run_session passes its messages into a simulated network that
 * leads to a hub in the test process, and carries the replies back. In the child, run_peer puts
 * faulty_advance and idle_and_resume between the game and the headless machine, where they play
 * out the plan's faults and pauses. The globals they share belong to one child, as each fork has
 * its own copy.
 */
#include "lockstep/peers.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/input/input.h"
#include "platform/lockstep/lockstep.h"
#include "platform/machine/random.h"
#include "platform/online/hub.h"
#include "state/settings_file.h"

namespace fs = std::filesystem;

namespace {

// ---- A link over one end of a SOCK_SEQPACKET socketpair -------------------------

struct FdLink {
    int fd = -1;
    bool closed = false;
};

bool fd_send(void* state, std::string_view message) {
    auto* l = static_cast<FdLink*>(state);
    if (l->closed) return false;
    // SOCK_SEQPACKET keeps message borders, so one send is one message. MSG_NOSIGNAL turns a
    // vanished other end into an error instead of a SIGPIPE that would kill the process.
    if (send(l->fd, message.data(), message.size(), MSG_NOSIGNAL) < 0) l->closed = true;
    return !l->closed;
}

bool fd_receive(void* state, std::string& message) {
    auto* l = static_cast<FdLink*>(state);
    if (l->closed) return false;
    char buffer[16384];
    const ssize_t n = recv(l->fd, buffer, sizeof buffer, MSG_DONTWAIT);
    // 0 bytes means the other end closed; EAGAIN and EINTR just mean nothing to read now. The
    // caller gets false in both cases and tells them apart with fd_status.
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) l->closed = true;
    if (n <= 0) return false;
    message.assign(buffer, static_cast<std::size_t>(n));
    return true;
}

LinkStatus fd_status(void* state, std::string& why) {
    auto* l = static_cast<FdLink*>(state);
    if (l->closed) why = "the test's end closed";
    return l->closed ? LinkStatus::Closed : LinkStatus::Open;
}

void fd_wait(void* state, int max_ms) {
    auto* l = static_cast<FdLink*>(state);
    pollfd p{l->fd, POLLIN, 0};
    poll(&p, 1, max_ms);
}

// Frees the FdLink that run_peer allocated, so the state must not be used afterwards.
void fd_close(void* state) {
    auto* l = static_cast<FdLink*>(state);
    close(l->fd);
    delete l;
}

constexpr TransportOps kFdOps = {fd_send, fd_receive, fd_status, fd_wait, fd_close};

// ---- One peer, in its child process ------------------------------------------------

const Backend* twin_below = nullptr;
// This child's own copy, used up as it plays: the disk and random faults are set to 0 once they
// have struck, and pauses are erased.
PeerPlan plan_here;

// The twin, with the plan's fault at its moment.
void faulty_advance(GameTime target, WaitKind kind) {
    // Time moves first, so a fault strikes at the end of the first advance that reaches its
    // moment.
    twin_below->advance(target, kind);
    const GameTime now = machine::clock.now;
    if (plan_here.vanish_at > 0 && now >= static_cast<GameTime>(plan_here.vanish_at * kUnitsPerSecond)) {
        while (plan_here.freeze) pause();  // until the test kills it
        // Leaves at once with no cleanup and no farewell to the other peers. With freeze the
        // process instead stays alive and silent, its socket still open.
        _exit(42);
    }
    if (plan_here.break_disk_at > 0 && now >= static_cast<GameTime>(plan_here.break_disk_at * kUnitsPerSecond)) {
        std::error_code ec;
        // A directory under the settings file's name makes later attempts to write that file fail.
        fs::remove(kSettingsFileName, ec);
        fs::create_directory(kSettingsFileName, ec);
        plan_here.break_disk_at = 0;
    }
    if (plan_here.plant_at > 0 && now >= static_cast<GameTime>(plan_here.plant_at * kUnitsPerSecond)) {
        // Flipping one bit of the random state makes this peer's game drift away from the others'.
        machine::random.state ^= 1;
        plan_here.plant_at = 0;
    }
    // Set once, at the first round, and kept: pause times count from there even in later rounds.
    static GameTime round_began = -1;
    if (round_began < 0 && machine::input.in_round) round_began = now;
    std::vector<double>& pauses = plan_here.pauses_at;
    if (round_began >= 0 && !pauses.empty() &&
        now >= round_began + static_cast<GameTime>(pauses.front() * kUnitsPerSecond)) {
        hold_round();  // what the Pause key does
        // pauses_at must be ascending, as just the front is looked at: {2, 5} pauses 2 s and 5 s
        // after the round began.
        pauses.erase(pauses.begin());
    }
}

// The twin's waits on the link, and a person who presses a key a while
// into a pause.
std::int64_t held_since_ms = -1;
std::int64_t held_by = 0;
std::string shown_note;
void idle_and_resume(Link link, int max_ms) {
    headless_lockstep_device.idle(link, max_ms);
    // What the overlay says, for the test to read.
    if (machine::lockstep.note != shown_note) {
        shown_note = machine::lockstep.note;
        // stderr goes to errors.txt in the child, which run_session returns as the peer's errors.
        if (!shown_note.empty()) std::fprintf(stderr, "note: %s\n", shown_note.c_str());
    }
    if (!machine::lockstep.holding) {
        held_since_ms = -1;
        held_by = 0;
        return;
    }
    const std::int64_t now = headless_lockstep_device.now_ms();
    // A busy machine may not idle between one pause's end and the next
    // pause: each pause is told apart by its number, not by a gap.
    if (machine::lockstep.holding != held_by) {
        held_by = machine::lockstep.holding;
        held_since_ms = now;
        std::fprintf(stderr, "held by pause %lld at %.2f s\n", static_cast<long long>(machine::lockstep.holding),
                     static_cast<double>(machine::clock.now) / kUnitsPerSecond);
    }
    if (plan_here.resume_after_ms == 0) return;
    if (now - held_since_ms < plan_here.resume_after_ms) return;
    // The first pause is answered with the Pause key's action, later ones with a space, so both
    // ways to resume are used.
    if (machine::lockstep.holding == 1) hold_round();
    else ::push_key(" ");
}
const LockstepDevice test_device = {headless_lockstep_device.now_ms, idle_and_resume, 0};

Backend faulty;

// Ends with _exit so that the child does not run on into run_session's loop. Status 90 means no
// recording could be started, 91 that no room code came, 92 that the game time ran out and 93 that
// start_up returned; a ProgramEnd passes on its own status.
[[noreturn]] void run_peer(const PeerPlan& plan, int index, int players, int fd, const fs::path& folder) {
    fs::current_path(folder);
    const int err = open("errors.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(err, STDERR_FILENO);
    const int out = open("output.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, STDOUT_FILENO);
    scripted::fresh_twin();
    plan_here = plan;
    // The original has to be saved and copied before machine::backend is redirected, or
    // faulty_advance would call itself.
    twin_below = machine::backend;
    faulty = *machine::backend;
    faulty.advance = faulty_advance;
    machine::backend = &faulty;
    std::string error;
    if (!start_recording("session.replay", kProgramVersion, false, error)) _exit(90);
    for (const scripted::Press& p : plan.keys.presses)
        headless::schedule_key(static_cast<GameTime>(p.at * kUnitsPerSecond), p.key);
    headless::set_time_limit(600 * kUnitsPerSecond);
    LockstepAsk ask;
    ask.role = index == 0 ? online::Role::Create : plan.watcher ? online::Role::Watch : online::Role::Join;
    ask.name = plan.name;
    ask.server = "ws://test";
    ask.settings_file = kSettingsFileName;
    ask.start_with = index == 0 ? players : 0;
    // The guests learn the code from the test, which reads it from the hub.
    if (index > 0) {
        char code[16] = {};
        // Blocks until the test sends the code, which is the first packet on this socket, before
        // the lockstep link takes the socket over.
        const ssize_t n = read(fd, code, sizeof code);
        if (n <= 0) _exit(91);
        ask.code.assign(code, static_cast<std::size_t>(n));
    }
    int status = 93;
    try {
        lockstep_begin(Link{&kFdOps, new FdLink{fd}}, ask, test_device);
        start_up();
    } catch (const headless::ProgramEnd& end) {
        status = end.status;
    } catch (const headless::TimeLimitReached&) {
        status = 92;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(status);
}

std::int64_t ms_now() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct Child {
    pid_t pid = -1;
    int fd = -1;
    Link sim;
    bool fd_open = true;
    bool told_code = false;
    // -1 until the process has been reaped; 128 stands for an end by signal.
    int status = -1;
    fs::path folder;
};

}  // namespace

SessionRun run_session(const std::vector<PeerPlan>& plans, const scripted::Settings& settings,
                       const SimConditions& link, std::int64_t max_ms, std::uint64_t seed) {
    SessionRun run;
    const fs::path root = fs::temp_directory_path() / ("strandor-lockstep-" + std::to_string(getpid()));
    fs::remove_all(root);
    SimNet net;
    sim_init(net, seed);
    online::Hub hub;
    // These machines are not paced to real time: they play as fast as the
    // link lets them, several times a player's hundred ticks a second, and
    // a real player's rate limit would cut them off.
    online::HubLimits limits;
    limits.messages_per_second *= 10;
    limits.message_burst *= 10;
    online::hub_init(hub, limits, seed * 31 + 7);
    int players = 0;
    for (const PeerPlan& p : plans) players += !p.watcher;

    std::vector<Child> children(plans.size());
    for (std::size_t i = 0; i < plans.size(); ++i) {
        Child& c = children[i];
        c.folder = root / ("peer" + std::to_string(i + 1));
        fs::create_directories(c.folder);
        if (i == 0) std::ofstream(c.folder / kSettingsFileName, std::ios::binary) << settings.file();
        int pair[2];
        if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) std::abort();
        // Output still buffered at the fork would be written by both processes.
        std::fflush(nullptr);
        c.pid = fork();
        if (c.pid == 0) {
            close(pair[0]);
            // These were inherited through fork; held open here, they would keep an earlier peer
            // from noticing that the test closed its end.
            for (std::size_t j = 0; j < i; ++j) close(children[j].fd);
            run_peer(plans[i], static_cast<int>(i), players, pair[1], c.folder);
        }
        // With this copy gone, the child's exit shows up as end of stream on pair[0].
        close(pair[1]);
        c.fd = pair[0];
        fcntl(c.fd, F_SETFL, O_NONBLOCK);
        // The children's messages go through the lossy network; each its own address.
        c.sim = sim_connect(net, link, link);
    }

    const std::int64_t t0 = ms_now();
    std::int64_t last_tick = -10;
    std::string code;
    std::int64_t code_ms = 0;
    for (;;) {
        const std::int64_t now = ms_now() - t0 + 1;
        bool all_done = true;
        for (Child& c : children) {
            if (c.status == -1) {
                int st = 0;
                if (waitpid(c.pid, &st, WNOHANG) == c.pid) c.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128;
            }
            // One planned to vanish may hang: nobody waits for it.
            all_done = all_done && (c.status != -1 || plans[static_cast<std::size_t>(&c - children.data())].vanish_at > 0);
        }
        if (all_done || now > max_ms) break;
        // A guest may join once the room has its code; the first peer's
        // first message is its Hello, so the code comes from the hub.
        if (code.empty()) {
            for (const auto& [room_code, room] : hub.rooms) code = room_code;
            code_ms = now;
        }
        for (Child& c : children) {
            // Guests join 300 ms apart, so their seats follow their order.
            const std::int64_t index = &c - children.data();
            // A code found at 40 ms goes to the first guest at 340 and to the second at 640.
            if (index > 0 && !c.told_code && !code.empty() && now >= code_ms + 300 * index) {
                send(c.fd, code.data(), code.size(), MSG_NOSIGNAL);
                c.told_code = true;
            }
            char buffer[16384];
            while (c.fd_open && (&c == &children[0] || c.told_code)) {
                const ssize_t n = recv(c.fd, buffer, sizeof buffer, MSG_DONTWAIT);
                if (n > 0) {
                    link_send(c.sim, std::string_view(buffer, static_cast<std::size_t>(n)));
                    continue;
                }
                if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                    c.fd_open = false;
                    link_close(c.sim);
                }
                break;
            }
        }
        if (now - last_tick >= 5) {
            online::hub_tick(hub, now);
            last_tick = now;
        }
        sim_serve(net, hub, now);
        for (Child& c : children) {
            if (!c.fd_open) continue;
            std::string message;
            while (link_receive(c.sim, message)) send(c.fd, message.data(), message.size(), MSG_NOSIGNAL);
            std::string why;
            if (link_status(c.sim, why) == LinkStatus::Closed) {
                // shutdown makes the child see the end of its link; the descriptor itself is
                // closed once, after the loop.
                shutdown(c.fd, SHUT_RDWR);
                c.fd_open = false;
                link_close(c.sim);
            }
        }
        for (const auto& [room_code, room] : hub.rooms) run.delay = room.delay;
        std::vector<pollfd> fds;
        for (const Child& c : children)
            if (c.fd_open) fds.push_back({c.fd, POLLIN, 0});
        // At most 1 ms, since the simulated network and the hub move with time and not just with
        // what the children send.
        poll(fds.data(), fds.size(), 1);
    }
    run.ms = ms_now() - t0;
    for (Child& c : children) {
        // Peers killed here keep status -1, so a caller can tell them from those that ended by
        // themselves.
        if (c.status == -1) {
            kill(c.pid, SIGKILL);
            waitpid(c.pid, nullptr, 0);
        }
        if (c.fd_open) link_close(c.sim);
        close(c.fd);
        PeerResult r;
        r.status = c.status;
        r.replay = scripted::read_all((c.folder / "session.replay").string());
        r.errors = scripted::read_all((c.folder / "errors.txt").string());
        // True also for the directory that break_disk_at puts in the file's place.
        r.left_settings = fs::exists(c.folder / kSettingsFileName);
        run.peers.push_back(std::move(r));
    }
    fs::remove_all(root);
    return run;
}
