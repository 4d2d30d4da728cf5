// The rooms server without its sockets: every connection, the rooms by code,
// and the limits that keep hostile clients from hurting anyone else. The
// transport calls in with what happened (a connection, a message, a close,
// the time passing) and carries out what lands in `out`.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/online/room.h"

namespace online {

struct HubLimits {
    std::size_t max_connections = 4096;
    std::size_t max_rooms = 2048;
    int connections_per_address = 32;
    int rooms_per_address_per_minute = 10;
    std::int64_t hello_within_ms = 5000;
    std::int64_t idle_close_ms = 30000;  // any connection heard nothing from
    // Token buckets per connection: a peer sends about 100 messages a second
    // and a few hundred bytes with them; the host's settings may come at once.
    double messages_per_second = 400, message_burst = 1000;
    double bytes_per_second = 128 << 10, byte_burst = 1 << 20;
    RoomLimits room;
};

struct Bucket {
    double tokens = 0;
    std::int64_t at_ms = 0;
};

struct Connection {
    ConnId id = 0;
    std::string address;
    std::int64_t opened_ms = 0, heard_ms = 0;
    std::string room;  // its room's code once its Hello is in
    Bucket messages, bytes;
};

struct AddressUse {
    int connections = 0;
    std::deque<std::int64_t> rooms_created;  // within the last minute
};

struct Hub {
    HubLimits limits;
    std::uint64_t random = 0;  // for room codes
    std::unordered_map<ConnId, Connection> connections;
    std::unordered_map<std::string, Room> rooms;
    std::unordered_map<std::string, AddressUse> addresses;
    std::int64_t swept_ms = 0;
    Outbox out;
};

void hub_init(Hub& hub, const HubLimits& limits, std::uint64_t random_seed);

// A WebSocket came up from `address` (its IP, without the port).
void hub_open(Hub& hub, ConnId id, std::string_view address, std::int64_t now_ms);

// One whole message arrived on it.
void hub_receive(Hub& hub, ConnId id, std::string_view bytes, std::int64_t now_ms);

// It closed (or the transport gave up on it). Unknown ids are ignored.
void hub_closed(Hub& hub, ConnId id, std::int64_t now_ms);

// To be called every few milliseconds (10 ms keeps the 20 ms resends on time).
void hub_tick(Hub& hub, std::int64_t now_ms);

}  // namespace online
