/*
 * Serves WebSocket rooms and a folder of files on one port, with handlers that all run on one
 * io_context, so the hub and the sessions need no lock. accept_next gives each admitted socket an
 * HttpSession; an upgrade request moves the socket and its slot into a WsSession, which joins the
 * session map after the handshake. Connection events and a regular tick go into the hub, and flush
 * must follow each hub call to deliver what it left in the outbox. Sessions stay alive through the
 * shared pointers in their pending handlers. The order is open, run, then close.
 */
#include "platform/net/ws/server.h"

#include <chrono>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <unordered_map>

// Boost 1.74's asio uses std::exchange without including <utility>.
#include <utility>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include "platform/net/ws/static_site.h"

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {
class WsSession;
}

struct WsServer {
    // Declared before the io_context: what its handlers touch outlives it.
    WsServerOptions options;
    std::filesystem::path site;  // canonical; empty when there is no page
    online::Hub hub;
    // An entry is erased when its count reaches zero, so the map holds only addresses with a live
    // socket.
    std::unordered_map<std::string, int> sockets_by_address;
    std::size_t sockets = 0;
    // Starts at 1 because a WsSession uses 0 for "not registered".
    online::ConnId next_id = 1;
    std::chrono::steady_clock::time_point epoch = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point next_tick;

    asio::io_context ioc{1};
    tcp::acceptor acceptor{ioc};
    asio::steady_timer timer{ioc};
    asio::steady_timer accept_retry{ioc};
    asio::signal_set signals{ioc};
    // Holds only sessions whose handshake is done. HTTP sessions and those still in the handshake
    // live by their pending handlers alone.
    std::unordered_map<online::ConnId, std::shared_ptr<WsSession>> sessions;
};

namespace {

constexpr auto kTickEvery = std::chrono::milliseconds(10);
constexpr auto kHttpTimeout = std::chrono::seconds(10);
constexpr int kRequestsPerHttpConnection = 100;

std::int64_t now_ms(const WsServer& s) {
    // The added 1 keeps the result above zero: a call within the first millisecond gives 1. The
    // steady clock means it never runs backwards.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - s.epoch).count() + 1;
}

// One socket counted against the server's caps for as long as it lives.
struct SocketSlot {
    WsServer* server = nullptr;
    std::string address;

    SocketSlot(WsServer* s, std::string a) : server(s), address(std::move(a)) {
        ++server->sockets;
        ++server->sockets_by_address[address];
    }
    // The source gives up its server pointer, so a slot passed from the accept to the HTTP session
    // and on to the WebSocket session is still counted down once.
    SocketSlot(SocketSlot&& other) noexcept : server(std::exchange(other.server, nullptr)), address(std::move(other.address)) {}
    SocketSlot(const SocketSlot&) = delete;
    SocketSlot& operator=(const SocketSlot&) = delete;
    SocketSlot& operator=(SocketSlot&&) = delete;
    ~SocketSlot() {
        if (!server) return;
        --server->sockets;
        if (--server->sockets_by_address[address] <= 0) server->sockets_by_address.erase(address);
    }
};

void flush(WsServer& server);

// A socket bound to the io_context's own executor, not a type-erased one:
// every read and write goes through it.
using PlainSocket = asio::basic_stream_socket<tcp, asio::io_context::executor_type>;

// One connection after the upgrade. The session map and each pending operation's handler hold
// shared pointers to it; when the last one goes, the socket closes and the slot is given back. It
// must be made with make_shared, because accept already calls shared_from_this.
class WsSession : public std::enable_shared_from_this<WsSession> {
public:
    WsSession(WsServer& server, tcp::socket socket, SocketSlot slot)
        : server_(server), ws_(plain(server.ioc, std::move(socket))), slot_(std::move(slot)) {}

    void accept(http::request<http::empty_body> request) {
        websocket::stream_base::timeout timeouts{};
        timeouts.handshake_timeout = std::chrono::seconds(5);
        timeouts.idle_timeout = websocket::stream_base::none();
        timeouts.keep_alive_pings = false;
        ws_.set_option(timeouts);
        ws_.set_option(websocket::stream_base::decorator(
            [](websocket::response_type& response) { response.set(http::field::server, "strandor-rooms"); }));
        ws_.read_message_max(online::kMaxMessageBytes);
        ws_.binary(true);
        ws_.auto_fragment(false);
        // The HTTP session has already read the request off the socket, so the handshake is
        // answered from that copy.
        ws_.async_accept(request, [self = shared_from_this()](beast::error_code ec) { self->accepted(ec); });
    }

    void send(const std::string& bytes) {
        if (closing_) return;
        backlog_ += bytes.size();
        // The backlog includes the message being written. With the default limit of 1048576 bytes
        // and 1048000 unsent, a message of 600 makes 1048600 and cuts the link. Only the socket is
        // closed here: the session's read then fails in a later handler and runs finish, so the
        // map does not change under flush's loop.
        if (backlog_ > server_.options.max_backlog_bytes) {
            // A reader this slow is no player: it loses the link, not the server its memory.
            beast::error_code ec;
            ws_.next_layer().close(ec);
            return;
        }
        // A copy is kept, since flush clears the outbox while the write may still be under way.
        queue_.push_back(bytes);
        if (!writing_) write_next();
    }

    void close_after_writes(const std::string& why) {
        if (closing_) return;
        closing_ = true;
        // A close frame has room for 123 bytes of reason after its two-byte code, so 120 fits.
        why_ = why.substr(0, 120);
        // When a write is under way, written() sends the close after the queue has drained: with
        // three messages queued, all three go out first.
        if (!writing_) close_now();
    }

    void shut() {
        beast::error_code ec;
        ws_.next_layer().close(ec);
    }

private:
    static PlainSocket plain(asio::io_context& ioc, tcp::socket socket) {
        beast::error_code ec;
        // The new socket must be told whether the handle is IPv4 or IPv6, and this has to be asked
        // before release takes the handle away.
        const auto protocol = socket.local_endpoint(ec).protocol();
        return PlainSocket(ioc.get_executor(), protocol, socket.release(ec));
    }

    void accepted(beast::error_code ec) {
        // Returning drops the handler's reference, the last one, and the session ends without the
        // hub having heard of it.
        if (ec) return;
        id_ = server_.next_id++;
        // Registered before hub_open, because flush finds sessions by id and would skip anything
        // the hub says to this one. Reading starts last, so no message reaches the hub ahead of
        // the opening.
        server_.sessions[id_] = shared_from_this();
        beast::error_code ignored;
        ws_.next_layer().set_option(tcp::no_delay(true), ignored);
        online::hub_open(server_.hub, id_, slot_.address, now_ms(server_));
        flush(server_);
        read();
    }

    void read() {
        ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, std::size_t) { self->got(ec); });
    }

    void got(beast::error_code ec) {
        if (ec) return finish();
        if (!ws_.got_binary()) {
            // The hub is told first and its outbox flushed, so that whatever it still had for this
            // connection is queued before close_after_writes makes send ignore further messages.
            online::hub_closed(server_.hub, id_, now_ms(server_));
            flush(server_);
            close_after_writes("a text message");
        } else {
            const auto data = buffer_.data();
            online::hub_receive(server_.hub, id_,
                                std::string_view(static_cast<const char*>(data.data()), data.size()), now_ms(server_));
            flush(server_);
        }
        // The hub was given a view into this buffer, so the bytes may go only after the call. Left
        // in place, they would be the start of the next message.
        buffer_.consume(buffer_.size());
        // Reading goes on even while closing, since it is the failing read that runs finish.
        read();
    }

    void write_next() {
        writing_ = true;
        // The buffer points into the front string, which therefore stays in the queue until
        // written() pops it.
        ws_.async_write(asio::buffer(queue_.front()), [self = shared_from_this()](beast::error_code ec, std::size_t) {
            self->written(ec);
        });
    }

    void written(beast::error_code ec) {
        writing_ = false;
        if (ec) return;
        backlog_ -= queue_.front().size();
        queue_.pop_front();
        if (!queue_.empty()) write_next();
        else if (closing_) close_now();
    }

    void close_now() {
        // Whether the close handshake succeeds or fails, the handler closes the socket, so a peer
        // that does not answer cannot hold it open.
        ws_.async_close(websocket::close_reason(websocket::close_code::normal, why_),
                        [self = shared_from_this()](beast::error_code) { self->shut(); });
    }

    void finish() {
        if (id_ == 0) return;
        // Leaves the map before the hub is told, so the flush below finds no session under this id
        // and sends nothing to a dead link. The handler that called finish still holds a
        // reference, which keeps this object alive after the erase.
        server_.sessions.erase(id_);
        online::hub_closed(server_.hub, id_, now_ms(server_));
        flush(server_);
        id_ = 0;
    }

    WsServer& server_;
    // On the bare socket: the stream's own timer covers the handshakes, and
    // a tcp_stream's timer bookkeeping on every read and write costs more
    // than anything else the server does per message.
    websocket::stream<PlainSocket> ws_;
    SocketSlot slot_;
    online::ConnId id_ = 0;
    beast::flat_buffer buffer_;
    std::deque<std::string> queue_;
    std::size_t backlog_ = 0;
    bool writing_ = false, closing_ = false;
    std::string why_;
};

// One connection speaking plain HTTP, looping through read, got, answer and write until an error,
// the request cap or an upgrade ends it. No map lists it: its pending handler is what keeps it
// alive.
class HttpSession : public std::enable_shared_from_this<HttpSession> {
public:
    HttpSession(WsServer& server, tcp::socket socket, SocketSlot slot)
        : server_(server), stream_(std::move(socket)), slot_(std::move(slot)) {}

    void read() {
        // A parser serves one request only, hence a new one each time. The buffer is kept, as it
        // may already hold the start of the next request.
        parser_.emplace();
        parser_->header_limit(8192);
        parser_->body_limit(0);
        // Covers the whole request, and so also how long a kept-alive connection may sit idle.
        stream_.expires_after(kHttpTimeout);
        http::async_read(stream_, buffer_, *parser_,
                         [self = shared_from_this()](beast::error_code ec, std::size_t) { self->got(ec); });
    }

private:
    void got(beast::error_code ec) {
        if (ec) return shut();
        http::request<http::empty_body> request = parser_->release();
        if (websocket::is_upgrade(request)) {
            stream_.expires_never();
            // The slot moves along with the socket, so the connection stays counted once through
            // the change. No new operation is started here, so this HttpSession ends when the
            // handler returns.
            std::make_shared<WsSession>(server_, stream_.release_socket(), std::move(slot_))->accept(std::move(request));
            return;
        }
        answer(request);
    }

    void answer(const http::request<http::empty_body>& request) {
        const bool head = request.method() == http::verb::head;
        if (!head && request.method() != http::verb::get)
            return text(request, http::status::method_not_allowed, "only GET and HEAD here\n");
        if (server_.site.empty())
            return text(request, http::status::not_found, "this rooms server serves no page (see --site)\n");
        SiteFile file;
        const std::string_view target(request.target().data(), request.target().size());
        const std::string_view encodings(request[http::field::accept_encoding].data(),
                                         request[http::field::accept_encoding].size());
        switch (site_lookup(server_.site, target, accepts_gzip(encodings), file)) {
        case SiteLookup::BadTarget: return text(request, http::status::bad_request, "not a path of this site\n");
        case SiteLookup::NotFound: return text(request, http::status::not_found, "no such file\n");
        case SiteLookup::Found: break;
        }
        http::file_body::value_type body;
        beast::error_code ec;
        body.open(file.path.c_str(), beast::file_mode::scan, ec);
        // The file can vanish or be unreadable even though the lookup has just found it.
        if (ec) return text(request, http::status::not_found, "no such file\n");
        // Taken now because the body is moved into the response before the headers are set.
        const std::uint64_t size = body.size();
        auto headers = [&](auto& response) {
            response.set(http::field::server, "strandor-rooms");
            response.set(http::field::content_type, file.content_type);
            response.set(http::field::cache_control, "no-cache");
            // One URL can be answered plain or gzipped, so caches must keep the two apart.
            response.set(http::field::vary, "Accept-Encoding");
            response.set("X-Content-Type-Options", "nosniff");
            if (file.gzip) response.set(http::field::content_encoding, "gzip");
            // A HEAD reply carries the length that a GET would have: for a file of 4096 bytes it
            // says 4096 and sends no body.
            response.content_length(size);
            response.keep_alive(request.keep_alive());
        };
        if (head) {
            http::response<http::empty_body> response{http::status::ok, request.version()};
            headers(response);
            return write(std::move(response));
        }
        http::response<http::file_body> response{std::piecewise_construct, std::make_tuple(std::move(body)),
                                                 std::make_tuple(http::status::ok, request.version())};
        headers(response);
        write(std::move(response));
    }

    void text(const http::request<http::empty_body>& request, http::status status, std::string_view words) {
        http::response<http::string_body> response{status, request.version()};
        response.set(http::field::server, "strandor-rooms");
        response.set(http::field::content_type, "text/plain; charset=utf-8");
        if (status == http::status::method_not_allowed) response.set(http::field::allow, "GET, HEAD");
        response.body() = words;
        response.prepare_payload();
        response.keep_alive(request.keep_alive());
        write(std::move(response));
    }

    template <class Response>
    void write(Response&& response) {
        // The write is asynchronous and only refers to the response, so the handler shares
        // ownership until it is done.
        auto owned = std::make_shared<std::decay_t<Response>>(std::move(response));
        // Answers 1 to 99 may be followed by another request; the 100th ends the connection.
        const bool again = owned->keep_alive() && ++served_ < kRequestsPerHttpConnection;
        stream_.expires_after(kHttpTimeout);
        http::async_write(stream_, *owned, [self = shared_from_this(), owned, again](beast::error_code ec, std::size_t) {
            if (ec || !again) return self->shut();
            self->read();
        });
    }

    void shut() {
        beast::error_code ec;
        // Only the sending side is ended here; the socket itself closes when the last reference to
        // the session goes.
        stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
    }

    WsServer& server_;
    beast::tcp_stream stream_;
    SocketSlot slot_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::empty_body>> parser_;
    int served_ = 0;
};

void flush(WsServer& server) {
    // Messages go before closings, so a last word to a connection that is being closed is queued
    // ahead of the close. Ids without a session are skipped, as that link may already be gone. The
    // sends only start asynchronous work, so nothing adds to the outbox while it is walked.
    online::Outbox& out = server.hub.out;
    for (const online::Outgoing& m : out.messages)
        if (const auto it = server.sessions.find(m.to); it != server.sessions.end()) it->second->send(m.bytes);
    for (const online::Closing& c : out.close)
        if (const auto it = server.sessions.find(c.id); it != server.sessions.end()) {
            // Erasing invalidates the iterator and drops the map's reference, so a reference of
            // our own is taken first.
            auto session = it->second;
            server.sessions.erase(it);
            session->close_after_writes(c.why);
        }
    out.messages.clear();
    out.close.clear();
}

void accept_next(WsServer& server) {
    server.acceptor.async_accept([&server](beast::error_code ec, tcp::socket socket) {
        // The acceptor was closed, so the accept loop ends here.
        if (ec == asio::error::operation_aborted) return;
        if (ec) {
            // Out of descriptors, most likely: try again in a while, not in a loop.
            server.accept_retry.expires_after(std::chrono::milliseconds(100));
            server.accept_retry.async_wait([&server](beast::error_code wait) {
                if (!wait) accept_next(server);
            });
            return;
        }
        beast::error_code ignored;
        const std::string address = socket.remote_endpoint(ignored).address().to_string();
        const auto used = server.sockets_by_address.find(address);
        // Checked before the slot is made, because making it raises both counts. With 64 allowed
        // for one address, the 65th socket is closed unanswered.
        const bool full = server.sockets >= server.options.max_sockets ||
                          (used != server.sockets_by_address.end() && used->second >= server.options.sockets_per_address);
        if (full) socket.close(ignored);
        else std::make_shared<HttpSession>(server, std::move(socket), SocketSlot(&server, address))->read();
        accept_next(server);
    });
}

void tick(WsServer& server) {
    // Counts from the last deadline, not from now, so small delays do not add up. If the tick due
    // at 100 ms runs at 103, the next is due at 110; if it runs at 125, 110 has passed and the
    // next fires at once.
    server.next_tick += kTickEvery;
    const auto now = std::chrono::steady_clock::now();
    if (server.next_tick < now) server.next_tick = now;  // fell behind: no burst of ticks
    server.timer.expires_at(server.next_tick);
    server.timer.async_wait([&server](beast::error_code ec) {
        if (ec) return;
        online::hub_tick(server.hub, now_ms(server));
        flush(server);
        tick(server);
    });
}

}  // namespace

WsServer* ws_server_open(const WsServerOptions& options, std::string& why) {
    // Owned here until everything has worked, so each early return frees the half-built server.
    auto server = std::make_unique<WsServer>();
    server->options = options;
    if (!options.site.empty()) {
        std::error_code ec;
        // site_lookup compares real paths part by part, so its root has to be absolute and free of
        // links.
        server->site = std::filesystem::canonical(options.site, ec);
        if (ec || !std::filesystem::is_directory(server->site)) {
            why = "the page's folder " + options.site + " is not a folder";
            return nullptr;
        }
    }
    std::uint64_t seed = options.random_seed;
    if (seed == 0) {
        std::random_device device;
        // Two 32-bit draws fill the 64-bit seed.
        seed = (std::uint64_t{device()} << 32) ^ device();
    }
    online::hub_init(server->hub, options.limits, seed);
    beast::error_code ec;
    const asio::ip::address address = asio::ip::make_address(options.address, ec);
    if (ec) {
        why = "'" + options.address + "' is not an IP address";
        return nullptr;
    }
    const tcp::endpoint endpoint(address, options.port);
    server->acceptor.open(endpoint.protocol(), ec);
    // Each step runs only if the one before it worked, so ec still holds the first failure when
    // the message is built.
    if (!ec) server->acceptor.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) server->acceptor.bind(endpoint, ec);
    if (!ec) server->acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        why = "cannot listen on " + options.address + ":" + std::to_string(options.port) + ": " + ec.message();
        return nullptr;
    }
    // This and the tick below only queue work; nothing is served until ws_server_run.
    accept_next(*server);
    server->next_tick = std::chrono::steady_clock::now();
    tick(*server);
    return server.release();
}

std::string ws_server_address(const WsServer* server) {
    beast::error_code ec;
    const tcp::endpoint e = server->acceptor.local_endpoint(ec);
    // An IPv6 address has colons of its own, so brackets set the port apart, as in [::1]:8000.
    const std::string host = e.address().is_v6() ? "[" + e.address().to_string() + "]" : e.address().to_string();
    return host + ":" + std::to_string(e.port());
}

void ws_server_stop_on_signals(WsServer* server) {
    server->signals.add(SIGINT);
    server->signals.add(SIGTERM);
    server->signals.async_wait([server](beast::error_code ec, int) {
        if (!ec) server->ioc.stop();
    });
}

void ws_server_run(WsServer* server) { server->ioc.run(); }

void ws_server_stop(WsServer* server) { server->ioc.stop(); }

void ws_server_close(WsServer* server) {
    if (!server) return;
    beast::error_code ec;
    server->acceptor.close(ec);
    server->timer.cancel();
    server->accept_retry.cancel();
    server->signals.cancel(ec);
    // Closing the sockets makes pending reads and writes fail. Their handlers still call the hub
    // and flush, so the server has to outlive them.
    for (auto& [id, session] : server->sessions) session->shut();
    server->sessions.clear();
    // Lets the aborted operations end, so their sessions go before the server.
    server->ioc.restart();
    for (int round = 0; round < 16 && server->ioc.poll() > 0; ++round) {
    }
    // Handlers still waiting, such as those of HTTP sessions, are destroyed with the io_context,
    // and their slots count down in members that are still alive.
    delete server;
}
