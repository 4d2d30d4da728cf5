/*
 * Runs one WebSocket link on its own thread and hands it out as a table of plain functions over an
 * opaque state pointer. ws_connect queues a chain of callbacks (resolve, connect, handshake), then
 * starts the thread that runs them. Once open, reads follow one another and at most one message
 * write is under way; arrivals go into the inbox under the mutex, while messages to send are
 * posted to the io thread. A failure in the chain or in a read ends in set_closed, and nothing
 * leaves Closed again. op_close must be the last call, since it frees the state.
 */
#include "platform/net/ws/client.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

// Boost 1.74's asio uses std::exchange without including <utility>.
#include <utility>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include "platform/online/protocol.h"

namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

constexpr auto kConnectTimeout = std::chrono::seconds(5);

struct WsClient {
    std::string host, path;
    std::uint16_t port = 0;

    // Stands before the resolver and the stream because members are destroyed in reverse order and
    // both depend on this context.
    asio::io_context ioc{1};
    tcp::resolver resolver{ioc};
    websocket::stream<beast::tcp_stream> ws{ioc};
    beast::flat_buffer buffer;
    // Only the io thread touches these.
    std::deque<std::string> outgoing;
    bool open = false, writing = false, closing = false, close_sent = false;

    // Shared with the caller's thread.
    std::mutex mutex;
    // Notified when a message arrives or the link closes, but not when it opens.
    std::condition_variable changed;
    std::deque<std::string> inbox;
    LinkStatus status = LinkStatus::Connecting;
    std::string why;
    int wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);  // readable while something waits

    std::thread thread;
};

void wake_up(WsClient& c) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto n = write(c.wake, &one, sizeof one);
}

void set_closed(WsClient& c, const std::string& why) {
    std::lock_guard lock(c.mutex);
    // The first reason wins, so a later failure cannot replace what op_status reports.
    if (c.status == LinkStatus::Closed) return;
    c.status = LinkStatus::Closed;
    c.why = why;
    c.changed.notify_all();
    wake_up(c);
}

void close_link(WsClient& c) {
    if (c.close_sent) return;
    c.close_sent = true;
    c.ws.async_close(websocket::close_code::normal, [](beast::error_code) {});
}

void write_next(WsClient& c) {
    // Callers need not check whether a write may start: a message queued before the handshake or
    // during a write stays in the deque, and the next call picks it up.
    if (!c.open || c.writing) return;
    // Closing goes ahead of queued messages: with A being written and B waiting, A is finished,
    // the close frame follows and B is dropped.
    if (c.closing) return close_link(c);
    if (c.outgoing.empty()) return;
    c.writing = true;
    // The buffer only refers to the front string, which must stay put until the handler pops it. A
    // push_back on a deque does not move existing elements.
    c.ws.async_write(asio::buffer(c.outgoing.front()), [&c](beast::error_code ec, std::size_t) {
        c.writing = false;
        // The read that fails with it says why, from the room's close frame if one came.
        if (ec) return;
        c.outgoing.pop_front();
        write_next(c);
    });
}

void read_next(WsClient& c) {
    c.ws.async_read(c.buffer, [&c](beast::error_code ec, std::size_t) {
        if (ec) {
            const websocket::close_reason& r = c.ws.reason();
            const std::string reason(r.reason.c_str());
            if (!reason.empty()) return set_closed(c, reason);
            // A close frame came (the answer to it may fail: the room is gone).
            if (r.code != websocket::close_code::none)
                return set_closed(c, "the room closed the link (code " + std::to_string(r.code) + ")");
            return set_closed(c, ec.message());
        }
        {
            std::lock_guard lock(c.mutex);
            const auto data = c.buffer.data();
            c.inbox.emplace_back(static_cast<const char*>(data.data()), data.size());
            c.changed.notify_all();
            wake_up(c);
        }
        // The next read appends to the buffer, so leftover bytes would become the start of the
        // next message.
        c.buffer.consume(c.buffer.size());
        read_next(c);
    });
}

void start(WsClient& c) {
    c.resolver.async_resolve(c.host, std::to_string(c.port), [&c](beast::error_code ec, tcp::resolver::results_type found) {
        if (ec) return set_closed(c, "cannot find " + c.host + ": " + ec.message());
        beast::get_lowest_layer(c.ws).expires_after(kConnectTimeout);
        beast::get_lowest_layer(c.ws).async_connect(found, [&c](beast::error_code ec, const tcp::endpoint&) {
            if (ec) return set_closed(c, "cannot connect to " + c.host + ": " + ec.message());
            beast::error_code ignored;
            beast::get_lowest_layer(c.ws).socket().set_option(tcp::no_delay(true), ignored);
            // The WebSocket stream has its own timer, set just below, so the TCP deadline that
            // covered the connect must be lifted first.
            beast::get_lowest_layer(c.ws).expires_never();
            websocket::stream_base::timeout timeouts{};
            timeouts.handshake_timeout = kConnectTimeout;
            timeouts.idle_timeout = websocket::stream_base::none();
            timeouts.keep_alive_pings = false;
            c.ws.set_option(timeouts);
            c.ws.read_message_max(online::kMaxMessageBytes);
            // Our server ends a link that sends it a text message.
            c.ws.binary(true);
            c.ws.auto_fragment(false);
            c.ws.async_handshake(c.host + ":" + std::to_string(c.port), c.path, [&c](beast::error_code ec) {
                if (ec) return set_closed(c, "the server did not take the WebSocket: " + ec.message());
                {
                    std::lock_guard lock(c.mutex);
                    if (c.status == LinkStatus::Connecting) c.status = LinkStatus::Open;
                }
                c.open = true;
                if (c.closing) return close_link(c);
                read_next(c);
                // Sends what the caller queued while the link was still connecting.
                write_next(c);
            });
        });
    });
}

bool op_send(void* state, std::string_view message) {
    auto& c = *static_cast<WsClient*>(state);
    {
        std::lock_guard lock(c.mutex);
        if (c.status == LinkStatus::Closed) return false;
    }
    // True means queued, not delivered. The copy is needed because the view may be gone by the
    // time the io thread runs this.
    asio::post(c.ioc, [&c, m = std::string(message)]() mutable {
        if (c.closing) return;
        c.outgoing.push_back(std::move(m));
        write_next(c);
    });
    return true;
}

bool op_receive(void* state, std::string& message) {
    auto& c = *static_cast<WsClient*>(state);
    std::lock_guard lock(c.mutex);
    if (c.inbox.empty()) {
        std::uint64_t count = 0;
        // One read resets the eventfd however many wake-ups it has counted. This happens only on
        // an empty inbox, so a caller that polls should receive until it gets false. The mutex
        // keeps a new arrival from having its wake-up swallowed here.
        [[maybe_unused]] const auto n = read(c.wake, &count, sizeof count);
        if (c.status == LinkStatus::Closed) wake_up(c);  // a closed link stays readable
        return false;
    }
    message = std::move(c.inbox.front());
    c.inbox.pop_front();
    return true;
}

LinkStatus op_status(void* state, std::string& why) {
    auto& c = *static_cast<WsClient*>(state);
    std::lock_guard lock(c.mutex);
    why = c.why;
    return c.status;
}

void op_wait(void* state, int max_ms) {
    auto& c = *static_cast<WsClient*>(state);
    std::unique_lock lock(c.mutex);
    c.changed.wait_for(lock, std::chrono::milliseconds(max_ms),
                       [&] { return !c.inbox.empty() || c.status == LinkStatus::Closed; });
}

void op_close(void* state) {
    auto* c = static_cast<WsClient*>(state);
    asio::post(c->ioc, [c] {
        c->closing = true;
        // Before the handshake is done there is nobody to send a close frame to, so the pending
        // connect or handshake is cancelled instead.
        if (!c->open) beast::get_lowest_layer(c->ws).cancel();
        else write_next(*c);
    });
    {
        // The room answers a close at once; a dead link gets a second.
        std::unique_lock lock(c->mutex);
        c->changed.wait_for(lock, std::chrono::seconds(1), [&] { return c->status == LinkStatus::Closed; });
    }
    c->ioc.stop();
    // Handlers hold a bare pointer to the state, so the thread must have ended before the
    // descriptor is closed and the state deleted.
    c->thread.join();
    if (c->wake >= 0) close(c->wake);
    delete c;
}

constexpr TransportOps kWsOps = {op_send, op_receive, op_status, op_wait, op_close};

}  // namespace

Link ws_connect(const std::string& host, std::uint16_t port, const std::string& path) {
    auto* c = new WsClient;
    c->host = host;
    c->port = port;
    c->path = path.empty() ? "/" : path;
    // Queued before the thread starts, since run() returns at once when it has no work.
    start(*c);
    c->thread = std::thread([c] { c->ioc.run(); });
    return {&kWsOps, c};
}

int ws_wake_fd(Link link) {
    if (link.ops != &kWsOps) return -1;
    return static_cast<WsClient*>(link.state)->wake;
}
