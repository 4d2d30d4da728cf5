// The real server on loopback (an ephemeral port): rooms of good clients
// play on while hostile clients are cut off, and the page's folder is served.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string_view>
#include <thread>

#include <poll.h>
#include <unistd.h>

// Boost 1.74's asio uses std::exchange without including <utility>.
#include <utility>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "platform/net/ws/client.h"
#include "platform/net/ws/server.h"

using namespace online;
using namespace std::literals;
namespace fs = std::filesystem;

namespace {

// The steady clock does not jump when the system's time is set, so a deadline taken from it can
// neither stretch nor shrink.
std::int64_t clock_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The server on a thread of its own, for one test.
struct LiveServer {
    // Opened before the thread starts and closed after it is joined, so the thread runs it only
    // while it exists.
    WsServer* server = nullptr;
    std::thread thread;
    std::uint16_t port = 0;

    explicit LiveServer(const std::string& site, WsServerOptions options = {}) {
        options.address = "127.0.0.1";
        options.port = 0;
        options.site = site;
        options.random_seed = 99;
        std::string why;
        server = ws_server_open(options, why);
        if (!server) throw std::runtime_error(why);
        const std::string address = ws_server_address(server);
        port = static_cast<std::uint16_t>(std::stoi(address.substr(address.rfind(':') + 1)));
        thread = std::thread([this] { ws_server_run(server); });
    }
    // The order matters: the stop lets the run come to its end, the join waits for that, and only
    // then is the server closed. Destroying a thread that is still joinable would end the whole
    // program.
    ~LiveServer() {
        ws_server_stop(server);
        thread.join();
        ws_server_close(server);
    }
};

// A client that plays as a machine would: game time follows the clock, each
// tick's events are taken when the core lets them, keys now and then.
struct LivePeer {
    Peer peer;
    Link link;
    bool host = false;
    // With `playing` off live_step leaves the peer alone, and a test can send on its link by hand.
    bool started = false, playing = true;
    // `start_ms` is the time tick 0 was due, `tick` the next tick to take.
    std::int64_t start_ms = 0, tick = 0;
    std::vector<SeatEvent> stream;
};

// One turn of the client: pump the link, then take the ticks the clock has reached. Nothing is
// played before the stage is Session or after the peer has ended.
void live_step(LivePeer& p, std::mt19937& random, std::int64_t now) {
    if (!p.playing) return;
    peer_pump(p.peer, p.link, now);
    if (p.peer.stage != PeerStage::Session || p.peer.ended) return;
    if (!p.started) {
        // Game time starts only once disk answer 0 is here, since `start_ms` is set after this
        // line.
        if (!peer_disk_answer(p.peer, 0)) return;
        p.started = true;
        p.start_ms = now;
    }
    // A tick is 10 ms: 25 ms after the start 25 / 10 = 2, so ticks 0, 1 and 2 are due. On any
    // answer but Go the tick stays where it is and is asked for again next turn; the ticks missed
    // meanwhile are then made up in one loop.
    while (p.tick <= (now - p.start_ms) / 10) {
        if (peer_advance(p.peer, p.tick, now) != Advance::Go) break;
        for (const SeatEvent& e : peer_tick_events(p.peer, p.tick)) p.stream.push_back(e);
        ++p.tick;
    }
    // One turn in 40 on average presses a letter. A turn sleeps at least 1 ms, so that is some 25
    // keys a second at most.
    if (random() % 40 == 0) peer_press(p.peer, {EventKind::Key, static_cast<std::uint8_t>('a' + random() % 26)});
}

// Steps the listed peers in turn on the calling thread until `done` holds or the time is up.
// `done` is asked before the first step and again after the deadline, so a condition met by the
// last step still counts. Peers not listed are not pumped meanwhile.
template <class Done>
bool run_until(std::vector<LivePeer*> peers, std::mt19937& random, int max_ms, Done done) {
    const std::int64_t until = clock_ms() + max_ms;
    while (clock_ms() < until) {
        if (done()) return true;
        for (LivePeer* p : peers) live_step(*p, random, clock_ms());
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

// Gives the reason link_status wrote for the close. Messages that still arrive are read and thrown
// away, as no peer pumps this link any more.
std::string closed_why(Link link, int max_ms) {
    std::string why;
    const std::int64_t until = clock_ms() + max_ms;
    while (link_status(link, why) != LinkStatus::Closed && clock_ms() < until) {
        std::string drained;
        while (link_receive(link, drained)) {
        }
        link_wait(link, 20);
    }
    // Asked once more, because the loop may have ended on the time and not on a close.
    return link_status(link, why) == LinkStatus::Closed ? why : "(still open)";
}

TEST(Server, ARoomPlaysOnWhileHostileClientsAreCutOff) {
    LiveServer live("");
    std::mt19937 random(7);
    // Two rooms, each of a host, a good guest and two guests that turn hostile.
    std::vector<std::unique_ptr<LivePeer>> all;
    // Each peer lives on the heap, so the pointer handed back stays good while `all` grows.
    auto make = [&](Role role, const std::string& code, const std::string& name) {
        auto p = std::make_unique<LivePeer>();
        p->host = role == Role::Create;
        p->link = ws_connect("127.0.0.1", live.port, "/" + code);
        peer_hello(p->peer, role, code, name, "1.0.0", clock_ms());
        all.push_back(std::move(p));
        return all.back().get();
    };
    std::vector<std::vector<LivePeer*>> rooms;
    for (int r = 0; r < 2; ++r) {
        LivePeer* host = make(Role::Create, "", "Host");
        // The host has to be in the lobby first: the guests join with its room code, which is not
        // known before.
        ASSERT_TRUE(run_until({host}, random, 5000, [&] { return host->peer.stage == PeerStage::Lobby; }));
        std::vector<LivePeer*> room{host};
        for (const char* name : {"Good", "Bad1", "Bad2"}) room.push_back(make(Role::Join, host->peer.code, name));
        ASSERT_TRUE(run_until(room, random, 5000, [&] { return host->peer.lobby.seats.size() == 4; }));
        rooms.push_back(room);
    }
    std::vector<LivePeer*> everyone;
    for (auto& p : all) everyone.push_back(p.get());
    // The NUL is built apart because in a literal the digits after \0 would be read as part of an
    // octal escape.
    for (auto& room : rooms) peer_start(room[0]->peer, 0.5, {'R', 0, std::string(1, '\0') + "100,5\r\n"}, clock_ms());
    // Past tick 100 means over a second of game time, so everybody is well into the session before
    // anyone turns hostile.
    ASSERT_TRUE(run_until(everyone, random, 5000, [&] {
        return std::all_of(everyone.begin(), everyone.end(), [](LivePeer* p) { return p->tick > 100; });
    }));

    // Strangers with no seat, and the seated guests gone bad.
    Link oversized = ws_connect("127.0.0.1", live.port, "/");
    Link malformed = ws_connect("127.0.0.1", live.port, "/");
    // One byte over the limit, so the size alone is the offence.
    link_send(oversized, std::string(kMaxMessageBytes + 1, 'h'));
    // The literal is split because the 1 after \x05 would otherwise be read as one more hex digit.
    link_send(malformed, "h\x02\x05" "1.0.0\x07");
    // `far` declares 1000 ticks more than its peer has declared, while `ordinary` only repeats
    // what its peer declared already. Both acknowledge what the peer holds, so the acknowledgement
    // is not what gets them refused.
    Inputs far;
    far.declared = rooms[0][3]->peer.declared + 1000;
    far.ticks_ack = rooms[0][3]->peer.held;
    Inputs ordinary = far;
    ordinary.declared = rooms[1][3]->peer.declared;
    ordinary.ticks_ack = rooms[1][3]->peer.held;
    struct Hostile {
        LivePeer* peer;
        std::vector<std::string> messages;
        const char* why;
    };
    // Places 2 and 3 of a room are Bad1 and Bad2. The last case sends one ordinary message 3000
    // times, so only the rate is left for the server to object to.
    const std::vector<Hostile> hostile = {
        {rooms[0][2], {encode(ClientMessage{Start{0.25}})}, "only the host starts the session"},
        {rooms[0][3], {encode(ClientMessage{far})}, "inputs for ticks out of reach"},
        {rooms[1][2], {encode(ClientMessage{DiskChunk{1, 'R', 1, 0, "x"}})}, "only the host's disk answers"},
        {rooms[1][3], std::vector<std::string>(3000, encode(ClientMessage{ordinary})), "it sends faster than a player can"},
    };
    for (const Hostile& h : hostile) {
        h.peer->playing = false;
        for (const std::string& m : h.messages) link_send(h.peer->link, m);
    }
    // Taken after the hostile messages are sent. Each good peer, in both rooms, has to get 300
    // ticks past it, which is 3 s of game time.
    const std::int64_t from = rooms[0][0]->tick;
    std::vector<LivePeer*> good{rooms[0][0], rooms[0][1], rooms[1][0], rooms[1][1]};
    ASSERT_TRUE(run_until(good, random, 10000, [&] {
        return std::all_of(good.begin(), good.end(), [&](LivePeer* p) { return p->tick > from + 300; });
    })) << "the rooms play on";
    // The reason must match word for word, so a guest cut off for some other cause fails here.
    for (const Hostile& h : hostile) EXPECT_EQ(closed_why(h.peer->link, 2000), h.why);
    // Beast refuses it from its header and closes with 1009; the rest of it,
    // unread, may turn the close into a reset before the client reads the
    // frame, so only the closing is sure.
    EXPECT_NE(closed_why(oversized, 2000), "(still open)");
    EXPECT_EQ(closed_why(malformed, 2000), "a bad message: its role is neither create, join nor watch");
    for (auto& room : rooms) {
        const auto& a = room[0]->stream;
        const auto& b = room[1]->stream;
        // The two peers stand at different ticks, so only the common part is compared: with 40
        // events against 38, the first 38.
        const std::size_t n = std::min(a.size(), b.size());
        EXPECT_TRUE(std::equal(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(n), b.begin()));
        const auto drops = std::count_if(a.begin(), a.end(), [](const SeatEvent& e) { return e.event.kind == EventKind::Dropped; });
        EXPECT_EQ(drops, 2) << "both bad seats dropped";
        std::string why;
        EXPECT_EQ(link_status(room[0]->link, why), LinkStatus::Open);
        EXPECT_EQ(link_status(room[1]->link, why), LinkStatus::Open);
    }
    for (auto& p : all) link_close(p->link);
    link_close(oversized);
    link_close(malformed);
}

// Whether the server closed a socket it accepted within `max_ms`.
bool closed_by_server(boost::asio::ip::tcp::socket& socket, int max_ms) {
    // A socket with nothing to read within `max_ms` counts as open. Readable may mean data or the
    // end, so one byte is asked for: recv gives 0 for an orderly close, while data or an error
    // makes the answer false.
    pollfd p{socket.native_handle(), POLLIN, 0};
    if (poll(&p, 1, max_ms) <= 0) return false;
    char byte = 0;
    return ::recv(socket.native_handle(), &byte, 1, MSG_DONTWAIT) == 0;
}

TEST(Server, OneAddressHasSoManySocketsAtOnce) {
    WsServerOptions options;
    options.sockets_per_address = 3;
    LiveServer live("", options);
    boost::asio::io_context ioc;
    const boost::asio::ip::tcp::endpoint server(boost::asio::ip::make_address("127.0.0.1"), live.port);
    std::vector<std::unique_ptr<boost::asio::ip::tcp::socket>> sockets;
    // The vector keeps each socket open after the call; the sockets are on the heap, so the
    // pointers stay good as it grows.
    auto open = [&] {
        sockets.push_back(std::make_unique<boost::asio::ip::tcp::socket>(ioc));
        sockets.back()->connect(server);
        return sockets.back().get();
    };
    for (int i = 0; i < 3; ++i) open();
    // The connect itself succeeds for the fourth too, and throws if it does not. The refusal shows
    // only as a close that follows.
    EXPECT_TRUE(closed_by_server(*open(), 2000)) << "the fourth is closed at once";
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(closed_by_server(*sockets[static_cast<std::size_t>(i)], 50));
    sockets[0]->close();
    // Time for the server to notice the close and count one socket less before the next one comes.
    usleep(100000);
    EXPECT_FALSE(closed_by_server(*open(), 300)) << "one closed makes room for one";
}

struct Reply {
    // Stays 0 when the connect, the write or the read fails, which is no status a test expects.
    int status = 0;
    std::string type, encoding, body;
    // What Content-Length says, kept apart from the body because an answer to HEAD has the one
    // without the other.
    std::uint64_t length = 0;
};

// One request on a fresh connection, the whole of it within 5 s.
Reply request(std::uint16_t port, boost::beast::http::verb verb, const std::string& target, const std::string& accept = "") {
    namespace beast = boost::beast;
    namespace http = beast::http;
    // The steps are chained: each handler starts the next, and an error just ends the chain. They
    // run inside run_for on this thread, so the locals they refer to are still there.
    boost::asio::io_context ioc;
    beast::tcp_stream stream(ioc);
    beast::flat_buffer buffer;
    http::request<http::empty_body> req{verb, target, 11};
    req.set(http::field::host, "127.0.0.1");
    if (!accept.empty()) req.set(http::field::accept_encoding, accept);
    http::response_parser<http::string_body> parser;
    // An answer to HEAD may name a length but carries no body; without this the parser would wait
    // for bytes that never come.
    parser.skip(verb == http::verb::head);
    Reply reply;
    stream.expires_after(std::chrono::seconds(5));
    stream.async_connect(boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), port),
                         [&](beast::error_code ec) {
                             if (ec) return;
                             http::async_write(stream, req, [&](beast::error_code ec, std::size_t) {
                                 if (ec) return;
                                 http::async_read(stream, buffer, parser, [&](beast::error_code ec, std::size_t) {
                                     if (ec) return;
                                     const auto& res = parser.get();
                                     reply.status = static_cast<int>(res.result_int());
                                     reply.type = std::string(res[http::field::content_type]);
                                     reply.encoding = std::string(res[http::field::content_encoding]);
                                     reply.body = res.body();
                                     if (res.has_content_length()) reply.length = std::stoull(std::string(res[http::field::content_length]));
                                 });
                             });
                         });
    // Returns as soon as no work is left, so 5 s is the ceiling and not the usual cost.
    ioc.run_for(std::chrono::seconds(5));
    return reply;
}

TEST(Server, ThePageIsServedFromItsFolderAndNothingOutsideIt) {
    // The process id keeps runs at the same time apart; what an earlier run with the same id left
    // behind is cleared first.
    const fs::path scratch = fs::temp_directory_path() / ("strandor-site-" + std::to_string(::getpid()));
    fs::remove_all(scratch);
    const fs::path site = scratch / "site";
    fs::create_directories(site / "sub");
    auto write = [](const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; };
    write(site / "index.html", "<p>page</p>");
    write(site / "strandor.js", "plain js");
    // Its text differs from the plain file's, so the body tells which of the two was sent. It is
    // not real gzip, and request() unpacks nothing.
    write(site / "strandor.js.gz", "gzipped js");
    // The length is given because a C string would end at the leading NUL.
    write(site / "strandor.wasm", std::string("\0asm", 4));
    write(site / "STRANDOR.CFG", "100,5\r\n");
    write(site / "sub" / "page.css", "p{}");
    // It lies beside the served folder, and its text must not turn up in any reply.
    write(scratch / "secret.txt", "secret");
    fs::create_symlink(scratch / "secret.txt", site / "out.txt");
    fs::create_symlink(site / "sub" / "page.css", site / "in.css");
    LiveServer live(site.string());
    using boost::beast::http::verb;
    // A null type or an empty body is not checked. An empty encoding is: it demands an answer
    // without Content-Encoding.
    struct Case {
        const char* target;
        const char* accept;
        int status;
        const char* type;
        const char* encoding;
        std::string_view body;  // empty: not looked at
    };
    // A path refused for its form expects 400, one that leads to no file to serve 404. "gzip;q=0"
    // names gzip only to decline it, so the plain file has to come.
    const Case cases[] = {
        {"/", "", 200, "text/html; charset=utf-8", "", "<p>page</p>"},
        {"/kobari", "", 200, "text/html; charset=utf-8", "", "<p>page</p>"},  // a link with a room code
        {"/KOBARI?x=1", "", 200, "text/html; charset=utf-8", "", "<p>page</p>"},
        {"/strandor.wasm", "", 200, "application/wasm", "", "\0asm"sv},
        {"/strandor.js", "gzip, deflate", 200, "text/javascript; charset=utf-8", "gzip", "gzipped js"},
        {"/strandor.js", "deflate", 200, "text/javascript; charset=utf-8", "", "plain js"},
        {"/strandor.js", "gzip;q=0", 200, "text/javascript; charset=utf-8", "", "plain js"},
        {"/STRANDOR.CFG", "", 200, "text/plain; charset=utf-8", "", "100,5\r\n"},
        {"/sub/page.css", "", 200, "text/css; charset=utf-8", "", "p{}"},
        {"/in.css", "", 200, "text/css; charset=utf-8", "", "p{}"},  // a link that stays inside
        {"/out.txt", "", 404, nullptr, "", ""},                   // a link that leads out
        {"/../secret.txt", "", 400, nullptr, "", ""},
        {"/sub/../../secret.txt", "", 400, nullptr, "", ""},
        {"/%2e%2e/secret.txt", "", 400, nullptr, "", ""},
        {"//etc/passwd", "", 400, nullptr, "", ""},
        {"/.hidden", "", 400, nullptr, "", ""},
        {"/missing.js", "", 404, nullptr, "", ""},
        {"/sub", "", 404, nullptr, "", ""},  // a folder is no file
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.target) + " accepting '" + c.accept + "'");
        const Reply r = request(live.port, verb::get, c.target, c.accept);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.encoding, c.encoding);
        if (c.type) {
            EXPECT_EQ(r.type, c.type);
        }
        if (!c.body.empty()) {
            EXPECT_EQ(r.body, c.body);
        }
        EXPECT_EQ(r.body.find("secret"), std::string::npos);
    }
    // Four is the size of the file, told without sending it.
    const Reply head = request(live.port, verb::head, "/strandor.wasm");
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.length, 4u);
    EXPECT_EQ(head.body, "");
    EXPECT_EQ(request(live.port, verb::post, "/").status, 405);
    fs::remove_all(scratch);
}

}  // namespace
