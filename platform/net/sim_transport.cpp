/*
 * Simulates links between clients and a hub on a virtual clock, drawing its random choices from
 * the net's one seeded state. Sending puts a flight with an arrival time on a heap, and
 * sim_advance moves due flights into the receiving side's inbox. Clients read theirs through the
 * transport table, while sim_serve feeds the server inboxes to the hub and sends its outbox back.
 * Waits return at once, since time moves with sim_advance.
 */
#include "platform/net/sim_transport.h"

#include <algorithm>

#include "platform/online/room_code.h"

namespace {

// The standard heap functions keep the largest in front, so the comparison is reversed to put the
// soonest there; equal times go in sending order.
bool later(const SimFlight& a, const SimFlight& b) {
    return a.at_ms != b.at_ms ? a.at_ms > b.at_ms : a.order > b.order;
}

double chance(SimNet& net) {
    return static_cast<double>(online::next_random(net.random) >> 11) * (1.0 / 9007199254740992.0);
}

std::int64_t spread(SimNet& net, int most) {
    if (most <= 0) return 0;
    // With most at 10, the remainder is 0 to 20 and the result -10 to 10.
    return static_cast<std::int64_t>(online::next_random(net.random) % (2 * static_cast<std::uint64_t>(most) + 1)) - most;
}

void fly(SimNet& net, SimConnection& c, bool to_server, bool close, std::string bytes) {
    const SimConditions& cond = to_server ? c.up : c.down;
    SimSide& from = to_server ? c.client : c.server;
    std::int64_t at = net.now_ms + cond.delay_ms;
    if (close) {
        // A close takes no jitter and never lands before anything its side sent earlier; on a tie
        // its higher order puts it after.
        at = std::max(at, from.last_at);
    } else {
        at = std::max(net.now_ms, at + spread(net, cond.jitter_ms));
        // The extra delay lets later messages overtake: 50 ms delay and 10 ms jitter add 0 to 139
        // ms.
        if (chance(net) < cond.reorder)
            at += static_cast<std::int64_t>(online::next_random(net.random) %
                                            static_cast<std::uint64_t>(2 * (cond.delay_ms + cond.jitter_ms) + 20));
    }
    from.last_at = std::max(from.last_at, at);
    net.flights.push_back({at, net.order++, &c, to_server, close, std::move(bytes)});
    std::push_heap(net.flights.begin(), net.flights.end(), later);
}

void send_over(SimNet& net, SimConnection& c, bool to_server, std::string_view message) {
    const SimConditions& cond = to_server ? c.up : c.down;
    ++net.sent;
    if (chance(net) < cond.loss) {
        ++net.lost;
        return;
    }
    // Each copy draws its own jitter and reordering, so the two can arrive apart.
    if (chance(net) < cond.duplicate) {
        ++net.duplicated;
        fly(net, c, to_server, false, std::string(message));
    }
    fly(net, c, to_server, false, std::string(message));
}

void close_side(SimNet& net, SimConnection& c, bool client_side) {
    SimSide& side = client_side ? c.client : c.server;
    if (side.closed) return;
    side.closed = true;
    fly(net, c, client_side, true, {});
}

bool op_send(void* state, std::string_view message) {
    auto& c = *static_cast<SimConnection*>(state);
    if (c.client.closed || c.client.peer_closed) return false;
    // A frozen client still gets true, as if the message had gone.
    if (!c.frozen) send_over(*c.net, c, true, message);
    return true;
}

bool op_receive(void* state, std::string& message) {
    auto& c = *static_cast<SimConnection*>(state);
    if (c.client.inbox.empty()) return false;
    message = std::move(c.client.inbox.front());
    c.client.inbox.pop_front();
    return true;
}

LinkStatus op_status(void* state, std::string& why) {
    auto& c = *static_cast<SimConnection*>(state);
    if (c.client.closed || c.client.peer_closed) {
        why = c.client.closed ? "closed here" : "the room closed the link: " + c.why;
        return LinkStatus::Closed;
    }
    return LinkStatus::Open;
}

void op_wait(void*, int) {}

void op_close(void* state) {
    auto& c = *static_cast<SimConnection*>(state);
    // The connection stays in net.connections, so its close can still travel.
    close_side(*c.net, c, true);
}

constexpr TransportOps kSimOps = {op_send, op_receive, op_status, op_wait, op_close};

}  // namespace

void sim_init(SimNet& net, std::uint64_t seed) {
    // Replacing the net destroys its connections, so links made from it earlier must not be used
    // afterwards.
    net = SimNet{};
    net.random = seed;
}

Link sim_connect(SimNet& net, const SimConditions& up, const SimConditions& down, std::string address) {
    auto c = std::make_unique<SimConnection>();
    c->net = &net;
    // Ids start at 1 and connections are never removed, so id - 1 is the index that sim_serve
    // looks up.
    c->id = net.next_id++;
    c->address = address.empty() ? "sim-" + std::to_string(c->id) : std::move(address);
    c->up = up;
    c->down = down;
    Link link{&kSimOps, c.get()};
    net.connections.push_back(std::move(c));
    return link;
}

SimConnection& sim_connection(Link link) { return *static_cast<SimConnection*>(link.state); }

void sim_advance(SimNet& net, std::int64_t now_ms) {
    net.now_ms = std::max(net.now_ms, now_ms);
    while (!net.flights.empty() && net.flights.front().at_ms <= net.now_ms) {
        std::pop_heap(net.flights.begin(), net.flights.end(), later);
        SimFlight f = std::move(net.flights.back());
        net.flights.pop_back();
        SimSide& to = f.to_server ? f.connection->server : f.connection->client;
        if (to.peer_closed) continue;
        if (f.close) to.peer_closed = true;
        else if (!to.closed) to.inbox.push_back(std::move(f.bytes));
    }
}

void sim_serve(SimNet& net, online::Hub& hub, std::int64_t now_ms) {
    sim_advance(net, now_ms);
    for (const auto& owned : net.connections) {
        SimConnection& c = *owned;
        if (c.hub_told_closed) continue;
        if (!c.opened) {
            c.opened = true;
            online::hub_open(hub, c.id, c.address, now_ms);
        }
        while (!c.server.inbox.empty() && !c.server.closed) {
            const std::string message = std::move(c.server.inbox.front());
            c.server.inbox.pop_front();
            online::hub_receive(hub, c.id, message, now_ms);
        }
        // Checked after the inbox is drained, so the hub gets a client's last messages before its
        // close.
        if (c.server.peer_closed) {
            c.hub_told_closed = true;
            online::hub_closed(hub, c.id, now_ms);
        }
    }
    auto find = [&](online::ConnId id) -> SimConnection* {
        if (id == 0 || id > net.connections.size()) return nullptr;
        return net.connections[id - 1].get();
    };
    for (const online::Outgoing& m : hub.out.messages)
        if (SimConnection* c = find(m.to); c && !c->server.closed) send_over(net, *c, false, m.bytes);
    // Closes come after the messages, so a parting message is scheduled ahead of the close that
    // ends its link.
    for (const online::Closing& closing : hub.out.close) {
        SimConnection* c = find(closing.id);
        if (!c || c->server.closed) continue;
        c->why = closing.why;
        // The hub asked for this close itself, so it is not told of it again.
        c->hub_told_closed = true;
        close_side(net, *c, false);
    }
    hub.out.messages.clear();
    hub.out.close.clear();
}
