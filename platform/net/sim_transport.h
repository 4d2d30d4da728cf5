// An in-process network for tests, on a virtual clock: links between
// clients and a hub that delay, jitter, lose, repeat and reorder whole
// messages by a seeded random, the way a packet link would. A close always
// arrives, after whatever its side sent before it.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/net/transport.h"
#include "platform/online/hub.h"

struct SimConditions {
    int delay_ms = 0;
    int jitter_ms = 0;       // each message's delay moves by up to this either way
    double loss = 0;         // share of messages lost
    double duplicate = 0;    // share sent twice
    double reorder = 0;      // share held back behind later ones
};

struct SimSide {
    std::deque<std::string> inbox;
    bool closed = false;       // this side closed
    bool peer_closed = false;  // the other side's close has arrived
    std::int64_t last_at = 0;  // the latest arrival scheduled from this side
};

struct SimNet;

struct SimConnection {
    SimNet* net = nullptr;
    online::ConnId id = 0;
    std::string address;
    SimConditions up, down;  // client to server, server to client
    SimSide client, server;
    bool opened = false;         // the hub has heard of it
    bool hub_told_closed = false;
    bool frozen = false;         // a machine that stopped: nothing it sends leaves
    std::string why;             // why the server closed it
};

struct SimFlight {
    std::int64_t at_ms = 0;
    std::uint64_t order = 0;
    SimConnection* connection = nullptr;
    bool to_server = false;
    bool close = false;
    std::string bytes;
};

struct SimNet {
    std::uint64_t random = 0;
    std::int64_t now_ms = 0;
    std::uint64_t order = 0;
    online::ConnId next_id = 1;
    std::vector<std::unique_ptr<SimConnection>> connections;
    std::vector<SimFlight> flights;  // a heap, soonest first
    std::uint64_t sent = 0, lost = 0, duplicated = 0;
};

void sim_init(SimNet& net, std::uint64_t seed);

// A client's link to the hub behind `net`, seen by the hub as coming from
// `address` (each its own when empty).
Link sim_connect(SimNet& net, const SimConditions& up, const SimConditions& down, std::string address = {});

// The connection behind a link from sim_connect.
SimConnection& sim_connection(Link link);

// Moves the clock to `now_ms` and delivers what has arrived by then.
void sim_advance(SimNet& net, std::int64_t now_ms);

// Delivers to the hub what reached the server side (new connections,
// messages, closes) and sends what the hub put in its outbox. Call after
// hub_tick at the same time.
void sim_serve(SimNet& net, online::Hub& hub, std::int64_t now_ms);
