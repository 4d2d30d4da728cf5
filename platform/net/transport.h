// A client's link to the rooms server, whatever carries it: a table of
// operations over the transport's own state, as a backend is a table over
// the machine. Each message goes whole or not at all; a link may lose,
// repeat or reorder messages (the online core copes), never cut one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/online/peer.h"

enum class LinkStatus { Connecting, Open, Closed };

struct TransportOps {
    // Queues one message; false once the link is closed.
    bool (*send)(void* state, std::string_view message);
    // Takes the next message that came, if any.
    bool (*receive)(void* state, std::string& message);
    // Where the link stands, and why it closed.
    LinkStatus (*status)(void* state, std::string& why);
    // Blocks up to `max_ms` until a message comes or the link closes
    // (returns at once where time is virtual).
    void (*wait)(void* state, int max_ms);
    // Closes the link and frees its state.
    void (*close)(void* state);
};

struct Link {
    const TransportOps* ops = nullptr;
    void* state = nullptr;
};

inline bool link_send(Link link, std::string_view message) { return link.ops->send(link.state, message); }
inline bool link_receive(Link link, std::string& message) { return link.ops->receive(link.state, message); }
inline LinkStatus link_status(Link link, std::string& why) { return link.ops->status(link.state, why); }
inline void link_wait(Link link, int max_ms) { link.ops->wait(link.state, max_ms); }
inline void link_close(Link& link) {
    if (link.ops) link.ops->close(link.state);
    link = {};
}

// Hands the peer what came, lets it resend what is due, and sends its outbox.
// False when a message from the room did not decode.
bool peer_pump(online::Peer& peer, Link link, std::int64_t now_ms);
