// The rooms server under 250 rooms of 4 scripted clients on loopback: its
// CPU and memory per room. The server is strandor-rooms in a process of its
// own; the clients run here, each a lockstep peer that plays every tick as a
// real machine would (one Inputs a tick, a key now and then, answers to the
// room's pings), each room from an address of its own as from four homes.
//
//   rooms_load [--server-core N] PATH/TO/strandor-rooms [ROOMS] [SECONDS]
//
// With --server-core the server runs alone on core N (the clients on the
// other cores this program may use), so that core's softirq time, which is
// where loopback runs the receiving clients' side of the server's sends, can
// be told apart from the server's own.
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <deque>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <thread>
#include <vector>

// Boost 1.74's asio uses std::exchange without including <utility>.
#include <utility>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include "bench/bench.h"
#include "bench/loopback_send.h"
#include "platform/online/peer.h"

namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using namespace online;

namespace {

constexpr int kPlayersPerRoom = 4;
constexpr int kWorkers = 4;
constexpr auto kStepEvery = std::chrono::milliseconds(2);

std::int64_t clock_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

struct Client {
    explicit Client(asio::io_context& ioc) : ws(ioc) {}
    websocket::stream<beast::tcp_stream> ws;
    beast::flat_buffer buffer;
    std::deque<std::string> out;
    bool open = false, writing = false, failed = false;
    Peer peer;
    bool host = false, said_hello = false, started = false;
    std::int64_t start_ms = 0, tick = 0, created_ms = 0;
    std::int64_t stalled_ms = 0;  // summed time the game waited
    std::int64_t sent = 0, received = 0, sent_bytes = 0, received_bytes = 0;
    std::string address;
    std::mt19937 random;
};

struct Worker {
    asio::io_context ioc{1};
    asio::steady_timer timer{ioc};
    std::vector<std::unique_ptr<Client>> clients;  // rooms of 4, host first
    std::thread thread;
    bool stop = false;
};

void write_next(Client& c) {
    if (!c.open || c.writing || c.out.empty()) return;
    c.writing = true;
    c.ws.async_write(asio::buffer(c.out.front()), [&c](beast::error_code ec, std::size_t) {
        c.writing = false;
        if (ec) {
            c.failed = true;
            return;
        }
        ++c.sent;
        c.sent_bytes += static_cast<std::int64_t>(c.out.front().size());
        c.out.pop_front();
        write_next(c);
    });
}

void flush(Client& c) {
    for (std::string& m : c.peer.outbox) c.out.push_back(std::move(m));
    c.peer.outbox.clear();
    write_next(c);
}

void read_next(Client& c) {
    c.ws.async_read(c.buffer, [&c](beast::error_code ec, std::size_t) {
        if (ec) {
            c.failed = true;
            return;
        }
        const auto data = c.buffer.data();
        ++c.received;
        c.received_bytes += static_cast<std::int64_t>(data.size());
        peer_receive(c.peer, std::string_view(static_cast<const char*>(data.data()), data.size()), clock_ms());
        c.buffer.consume(c.buffer.size());
        read_next(c);
    });
}

void connect_client(Client& c, std::uint16_t port) {
    auto& stream = beast::get_lowest_layer(c.ws);
    beast::error_code ec;
    stream.socket().open(tcp::v4(), ec);
    stream.socket().bind(tcp::endpoint(asio::ip::make_address(c.address), 0), ec);
    if (ec) {
        c.failed = true;
        return;
    }
    stream.async_connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port), [&c](beast::error_code ec) {
        if (ec) {
            c.failed = true;
            return;
        }
        beast::error_code ignored;
        beast::get_lowest_layer(c.ws).socket().set_option(tcp::no_delay(true), ignored);
        c.ws.binary(true);
        c.ws.read_message_max(kMaxMessageBytes);
        c.ws.async_handshake("127.0.0.1", "/", [&c](beast::error_code ec) {
            if (ec) {
                c.failed = true;
                return;
            }
            c.open = true;
            read_next(c);
            write_next(c);
        });
    });
}

// One machine's pass: its game time follows the clock, held where the core
// says so; a key about twice a second.
void step(Worker& w, std::size_t i, std::int64_t now) {
    Client& c = *w.clients[i];
    if (!c.open || c.failed) return;
    Peer& p = c.peer;
    Client& host = *w.clients[i - i % kPlayersPerRoom];
    if (!c.said_hello) {
        if (c.host) peer_hello(p, Role::Create, "", "Host", "1.0.0", now);
        else if (host.peer.stage == PeerStage::Lobby) peer_hello(p, Role::Join, host.peer.code, "Guest", "1.0.0", now);
        c.said_hello = p.stage == PeerStage::Hello;
        c.created_ms = now;
    }
    if (c.host && p.stage == PeerStage::Lobby && p.lobby.seats.size() == kPlayersPerRoom && now - c.created_ms > 1000)
        peer_start(p, 0.5, {'R', 0, std::string(1, '\0') + "100,5,1,1,2,2\r\n"}, now);
    if (p.stage == PeerStage::Session && !p.ended) {
        if (!c.started && peer_disk_answer(p, 0)) {
            c.started = true;
            c.start_ms = now;
        }
        if (c.started) {
            while (c.tick <= (now - c.start_ms) / 10) {
                if (peer_advance(p, c.tick, now) != Advance::Go) {
                    c.stalled_ms += kStepEvery.count();
                    break;
                }
                ++c.tick;
            }
            if (c.random() % 250 == 0) peer_press(p, {EventKind::Key, static_cast<std::uint8_t>('a' + c.random() % 26)});
        }
    }
    peer_poll(p, now);
    flush(c);
}

void tick_worker(Worker& w) {
    w.timer.expires_after(kStepEvery);
    w.timer.async_wait([&w](beast::error_code ec) {
        if (ec || w.stop) return;
        const std::int64_t now = clock_ms();
        for (std::size_t i = 0; i < w.clients.size(); ++i) step(w, i, now);
        tick_worker(w);
    });
}

struct ProcessUse {
    double user_seconds = 0, system_seconds = 0;
    double rss_kib = 0;
};

// One core's softirq time (the seventh figure of its /proc/stat line).
double core_softirq_seconds(int core) {
    std::ifstream stat("/proc/stat");
    const std::string name = "cpu" + std::to_string(core);
    std::string line;
    while (std::getline(stat, line)) {
        std::istringstream fields(line);
        std::string first;
        fields >> first;
        if (first != name) continue;
        long long value = 0;
        for (int i = 1; i <= 7 && fields >> value; ++i) {
        }
        return static_cast<double>(value) / static_cast<double>(sysconf(_SC_CLK_TCK));
    }
    return 0;
}

ProcessUse process_use(pid_t pid) {
    ProcessUse use;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) utime = std::stoll(field);
        if (i == 15) stime = std::stoll(field);
    }
    use.user_seconds = static_cast<double>(utime) / static_cast<double>(sysconf(_SC_CLK_TCK));
    use.system_seconds = static_cast<double>(stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) use.rss_kib = std::stod(line.substr(6));
    return use;
}

// Starts the server with an ephemeral port and reads the port from its line.
pid_t start_server(const char* program, int core, std::uint16_t& port) {
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        if (core >= 0) {
            cpu_set_t only;
            CPU_ZERO(&only);
            CPU_SET(core, &only);
            sched_setaffinity(0, sizeof only, &only);
        }
        dup2(pipe_ends[1], STDOUT_FILENO);
        close(pipe_ends[0]);
        execl(program, program, "--listen", "127.0.0.1:0", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipe_ends[1]);
    std::string line;
    char ch = 0;
    while (read(pipe_ends[0], &ch, 1) == 1 && ch != '\n') line += ch;
    close(pipe_ends[0]);
    const std::size_t colon = line.rfind(':');
    port = colon == std::string::npos ? 0 : static_cast<std::uint16_t>(std::stoi(line.substr(colon + 1)));
    return pid;
}

}  // namespace

int main(int argc, char** argv) {
    int core = -1;
    if (argc > 2 && std::string(argv[1]) == "--server-core") {
        core = std::atoi(argv[2]);
        argv += 2;
        argc -= 2;
    }
    if (argc < 2) {
        std::fprintf(stderr, "usage: rooms_load [--server-core N] PATH/TO/strandor-rooms [ROOMS] [SECONDS]\n");
        return 2;
    }
    const int rooms = argc > 2 ? std::atoi(argv[2]) : 250;
    const double seconds = argc > 3 ? std::atof(argv[3]) : 20;
    if (core >= 0) {
        cpu_set_t mine;
        CPU_ZERO(&mine);
        sched_getaffinity(0, sizeof mine, &mine);
        CPU_CLR(core, &mine);
        if (CPU_COUNT(&mine) == 0 || sched_setaffinity(0, sizeof mine, &mine) != 0) {
            std::fprintf(stderr, "rooms_load: no core left for the clients beside core %d\n", core);
            return 2;
        }
    }
    // Before the server starts, on the core it will have; the median of
    // three, as a shared machine disturbs any one of them.
    double sends[3];
    for (double& cost : sends) cost = loopback_send_cost_us(256, 300, core);
    std::sort(std::begin(sends), std::end(sends));
    const double send_us = sends[1];
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);

    std::uint16_t port = 0;
    const pid_t server = start_server(argv[1], core, port);
    if (server <= 0 || port == 0) {
        std::fprintf(stderr, "rooms_load: the server did not start\n");
        return 1;
    }
    usleep(200000);
    const ProcessUse idle = process_use(server);

    std::vector<std::unique_ptr<Worker>> workers;
    for (int i = 0; i < kWorkers; ++i) workers.push_back(std::make_unique<Worker>());
    for (int r = 0; r < rooms; ++r) {
        Worker& w = *workers[static_cast<std::size_t>(r % kWorkers)];
        for (int k = 0; k < kPlayersPerRoom; ++k) {
            auto c = std::make_unique<Client>(w.ioc);
            c->host = k == 0;
            c->address = "127.1." + std::to_string(r / 250) + "." + std::to_string(r % 250 + 1);
            c->random.seed(static_cast<unsigned>(r * kPlayersPerRoom + k));
            connect_client(*c, port);
            w.clients.push_back(std::move(c));
        }
    }
    for (auto& w : workers) {
        tick_worker(*w);
        w->thread = std::thread([&w] { w->ioc.run(); });
    }
    auto count = [&](auto predicate) {
        int n = 0;
        for (auto& w : workers)
            for (auto& c : w->clients) n += predicate(*c);
        return n;
    };
    const int peers = rooms * kPlayersPerRoom;
    const double begun = wall_seconds();
    while (count([](const Client& c) { return c.started; }) < peers && wall_seconds() - begun < 60) usleep(100000);
    const int started = count([](const Client& c) { return c.started; });
    // A few seconds of play before the measurement, as a session settles.
    usleep(3000000);
    auto sum = [&](auto field) {
        std::int64_t total = 0;
        for (auto& w : workers)
            for (auto& c : w->clients) total += field(*c);
        return total;
    };
    auto ticks = [&] { return sum([](const Client& c) { return c.tick; }); };
    auto sent = [&] { return sum([](const Client& c) { return c.sent; }); };
    auto received = [&] { return sum([](const Client& c) { return c.received; }); };
    auto sent_bytes = [&] { return sum([](const Client& c) { return c.sent_bytes; }); };
    auto received_bytes = [&] { return sum([](const Client& c) { return c.received_bytes; }); };
    const ProcessUse before = process_use(server);
    const double softirq_before = core >= 0 ? core_softirq_seconds(core) : 0;
    const std::int64_t ticks_before = ticks(), sent_before = sent(), received_before = received();
    const std::int64_t sent_bytes_before = sent_bytes(), received_bytes_before = received_bytes();
    const double t0 = wall_seconds();
    usleep(static_cast<useconds_t>(seconds * 1e6));
    const ProcessUse after = process_use(server);
    const double softirq_after = core >= 0 ? core_softirq_seconds(core) : 0;
    const double t1 = wall_seconds();
    const std::int64_t ticks_after = ticks();
    const double span = wall_seconds() - t0;
    const double server_in = static_cast<double>(sent() - sent_before) / span;
    const double server_out = static_cast<double>(received() - received_before) / span;
    const double sent_rate = server_in / (rooms * kPlayersPerRoom);
    const double received_rate = server_out / (rooms * kPlayersPerRoom);
    const double up_bytes = static_cast<double>(sent_bytes() - sent_bytes_before) / span / (rooms * kPlayersPerRoom);
    const double down_bytes =
        static_cast<double>(received_bytes() - received_bytes_before) / span / (rooms * kPlayersPerRoom);
    const int failed = count([](const Client& c) { return c.failed || c.peer.ended; });

    for (auto& w : workers) {
        asio::post(w->ioc, [&w] {
            w->stop = true;
            w->ioc.stop();
        });
        w->thread.join();
    }
    kill(server, SIGTERM);
    int status = 0;
    waitpid(server, &status, 0);

    const double user = (after.user_seconds - before.user_seconds) / (t1 - t0);
    const double system = (after.system_seconds - before.system_seconds) / (t1 - t0);
    const double share = user + system;
    const double tick_rate = static_cast<double>(ticks_after - ticks_before) / (t1 - t0) / peers;
    // A server that falls behind holds every game back, and so does less
    // work a second: its cost is counted as at the full 100 ticks a second.
    const double scale = tick_rate > 0 ? std::max(1.0, 100.0 / tick_rate) / rooms : 0;
    const double per_room = 100.0 * share * scale;
    const double memory = (after.rss_kib - idle.rss_kib) / rooms;
    report_figure("rooms_load_rooms", rooms, "rooms of 4 players");
    report_figure("rooms_load_sessions_started", started, "of " + std::to_string(peers) + " peers");
    report_figure("rooms_load_ticks_per_peer", tick_rate, "ticks/s (a machine plays 100)");
    report_figure("rooms_load_messages_up_per_peer", sent_rate, "messages/s");
    report_figure("rooms_load_messages_down_per_peer", received_rate, "messages/s");
    report_figure("rooms_load_server_messages_in", server_in, "messages/s");
    report_figure("rooms_load_server_messages_out", server_out, "messages/s");
    report_figure("rooms_load_payload_up_per_peer", up_bytes, "bytes/s (WebSocket payload only)");
    report_figure("rooms_load_payload_down_per_peer", down_bytes, "bytes/s (WebSocket payload only)");
    report_figure("rooms_load_server_cpu", 100.0 * share, "% of a core");
    report_figure("rooms_load_server_cpu_user", 100.0 * user, "% of a core");
    report_figure("rooms_load_server_cpu_system", 100.0 * system, "% of a core");
    report_figure("rooms_load_server_cpu_per_room", per_room, "% of a core (at 100 ticks/s)");
    report_figure("rooms_load_server_cpu_per_room_user", 100.0 * user * scale, "% of a core (at 100 ticks/s)");
    report_figure("rooms_load_server_cpu_per_room_system", 100.0 * system * scale, "% of a core (at 100 ticks/s)");
    if (core >= 0 && share > 0) {
        // The softirq time of a core the server has alone: loopback runs the
        // receiving clients' side of its sends there, in its system time.
        const double receiving = (softirq_after - softirq_before) / (t1 - t0);
        report_figure("rooms_load_server_loopback_receiving", 100.0 * receiving / share,
                      "% of the server's CPU (softirq on its core)");
    }
    report_figure("rooms_load_loopback_send_cost", send_us, "us of the sender's CPU a small send, receiver's side included");
    report_figure("rooms_load_sends_alone_per_room", 100.0 * send_us * 1e-6 * kPlayersPerRoom * 100,
                  "% of a core (400 such sends a second)");
    report_figure("rooms_load_server_memory_per_room", memory, "KiB");
    report_figure("rooms_load_rooms_on_one_core", per_room > 0 ? 100.0 / per_room : 0, "rooms");
    const bool played = started == peers && failed == 0;
    // Counting the cost as at 100 ticks a second holds only when the server
    // was what held the games back: with time to spare it was the clients,
    // or a core shared with something else, and the figure is not its own.
    const bool paced = tick_rate >= 95 || share >= 0.9;
    report_goal("every scripted peer played its session", played);
    report_goal("the server set the pace (95 ticks/s, or a whole core used)", paced);
    report_goal("1000 rooms on one core (at most 0.1 % of a core per room)", played && paced && per_room <= 0.1);
    return played && paced ? 0 : 1;
}
