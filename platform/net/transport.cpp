/*
 * Runs one round of a client's exchange: receive, poll, then send.
 */
#include "platform/net/transport.h"

bool peer_pump(online::Peer& peer, Link link, std::int64_t now_ms) {
    // A failed decode makes the result false, but later messages are still handed over.
    bool ok = true;
    std::string message;
    while (link_receive(link, message)) ok = online::peer_receive(peer, message, now_ms) && ok;
    online::peer_poll(peer, now_ms);
    for (const std::string& m : peer.outbox) link_send(link, m);
    peer.outbox.clear();
    return ok;
}
