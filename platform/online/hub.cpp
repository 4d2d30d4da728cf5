/*
 * Admits connections, passes their messages to the room they belong to, and closes those that
 * break a limit. A connection is recorded by hub_open, gets its room from the Hello that
 * take_hello handles, and from then on its messages go to room_receive. Rooms and hub alike put
 * replies and closures in hub.out; settle then drops the records of connections listed there.
 * Per-address counts outlive single connections, so that reconnecting does not reset the limit on
 * new rooms.
 */
#include "platform/online/hub.h"

#include <algorithm>

#include "platform/online/room_code.h"

namespace online {

namespace {

constexpr std::int64_t kSweepMs = 250;
constexpr std::int64_t kMinuteMs = 60000;

void refill(Bucket& b, double rate, double burst, std::int64_t now) {
    // Credits the time since the last call, capped at the burst: at 400 tokens a second, 10 ms
    // adds 4, and a long silence adds no more than a full bucket.
    b.tokens = std::min(burst, b.tokens + static_cast<double>(now - b.at_ms) * rate / 1000.0);
    b.at_ms = now;
}

// Drops the hub's record of a connection the server is closing.
void forget(Hub& hub, ConnId id) {
    const auto it = hub.connections.find(id);
    if (it == hub.connections.end()) return;
    const auto use = hub.addresses.find(it->second.address);
    // An address that made rooms lately stays on record after its last connection goes, or
    // reconnecting would clear its count; hub_tick removes it once those times age out.
    if (use != hub.addresses.end() && --use->second.connections <= 0 && use->second.rooms_created.empty())
        hub.addresses.erase(use);
    hub.connections.erase(it);
}

// Every connection the room or the hub asked to close since `from` is gone
// for the hub too.
void settle(Hub& hub, std::size_t from) {
    // `from` is the length of hub.out.close when the caller began, so older entries are not gone
    // through again. An id that cut already forgot is skipped by forget.
    for (std::size_t i = from; i < hub.out.close.size(); ++i) forget(hub, hub.out.close[i].id);
}

void close_room_if_done(Hub& hub, const std::string& code, std::int64_t now) {
    const auto it = hub.rooms.find(code);
    if (it == hub.rooms.end() || !room_expired(it->second, now)) return;
    // The members' connection records stay for now; settle removes them from the closures listed
    // here.
    for (const Member& m : it->second.members) hub.out.close.push_back({m.id, "the room closed"});
    hub.rooms.erase(it);
}

// Cuts a connection off for breaking a rule of the hub's; its room lets it go.
void cut(Hub& hub, ConnId id, std::string why, std::int64_t now) {
    const auto it = hub.connections.find(id);
    if (it == hub.connections.end()) return;
    // Copied because forget destroys the record that holds it, and the room still has to be told.
    const std::string code = it->second.room;
    hub.out.close.push_back({id, std::move(why)});
    forget(hub, id);
    if (const auto room = hub.rooms.find(code); room != hub.rooms.end()) {
        room_leave(room->second, hub.out, id, now);
        close_room_if_done(hub, code, now);
    }
}

void refuse(Hub& hub, ConnId id, const std::string& text, std::int64_t now) {
    hub.out.messages.push_back({id, encode(RoomMessage{Refused{text}})});
    cut(hub, id, "refused: " + text, now);
}

std::string fresh_code(Hub& hub) {
    // Gives up after 64 codes that are all in use; the empty result becomes a refusal in
    // take_hello.
    for (int attempt = 0; attempt < 64; ++attempt) {
        std::string code = random_room_code(hub.random);
        if (!hub.rooms.contains(code)) return code;
    }
    return {};
}

void take_hello(Hub& hub, Connection& conn, const Hello& hello, std::int64_t now) {
    // Copied because refuse ends in forget, which destroys `conn`; after a refusal nothing here
    // may touch `conn` or the address entry.
    const ConnId id = conn.id;
    if (hello.protocol != kProtocolVersion) {
        refuse(hub, id,
               "this server speaks protocol " + std::to_string(kProtocolVersion) + "; this is protocol " +
                   std::to_string(hello.protocol),
               now);
        return;
    }
    std::string code;
    if (hello.role == Role::Create) {
        AddressUse& use = hub.addresses[conn.address];
        while (!use.rooms_created.empty() && now - use.rooms_created.front() >= kMinuteMs) use.rooms_created.pop_front();
        if (hub.rooms.size() >= hub.limits.max_rooms) return refuse(hub, id, "this server has no room for another room", now);
        // The times older than a minute were dropped just above, so the size is the recent count.
        // With a limit of 10 and rooms made at seconds 0 to 9, an eleventh is refused until second
        // 60.
        if (static_cast<int>(use.rooms_created.size()) >= hub.limits.rooms_per_address_per_minute)
            return refuse(hub, id, "too many rooms made from your address: wait a minute", now);
        code = fresh_code(hub);
        if (code.empty()) return refuse(hub, id, "this server has no free room code", now);
        room_open(hub.rooms[code], code, hello.game_version, hub.limits.room, now);
        use.rooms_created.push_back(now);
    } else {
        code = normal_room_code(hello.code);
        if (code.empty() || !hub.rooms.contains(code))
            return refuse(hub, id, "there is no room " + (code.empty() ? hello.code : code) + " on this server", now);
    }
    Room& room = hub.rooms[code];
    const std::string refusal = room_admit(room, hub.out, id, hello, now);
    if (!refusal.empty()) {
        refuse(hub, id, refusal, now);
        // conn.room is still empty here, so cut found no room to check. Without this call, a room
        // just opened for a creator who was not admitted would wait for hub_tick to be looked at.
        close_room_if_done(hub, code, now);
        return;
    }
    conn.room = code;
}

}  // namespace

void hub_init(Hub& hub, const HubLimits& limits, std::uint64_t random_seed) {
    hub = Hub{};
    hub.limits = limits;
    hub.random = random_seed;
}

void hub_open(Hub& hub, ConnId id, std::string_view address, std::int64_t now_ms) {
    const std::size_t from = hub.out.close.size();
    // Does not go through refuse, because this connection has no record yet and counts toward no
    // limit.
    auto refuse_now = [&](const char* text) {
        hub.out.messages.push_back({id, encode(RoomMessage{Refused{text}})});
        hub.out.close.push_back({id, std::string("refused: ") + text});
    };
    if (hub.connections.size() >= hub.limits.max_connections) return refuse_now("this server is full");
    AddressUse& use = hub.addresses[std::string(address)];
    if (use.connections >= hub.limits.connections_per_address)
        return refuse_now("too many connections from your address");
    ++use.connections;
    Connection conn;
    conn.id = id;
    conn.address = address;
    conn.opened_ms = conn.heard_ms = now_ms;
    conn.messages = {hub.limits.message_burst, now_ms};
    conn.bytes = {hub.limits.byte_burst, now_ms};
    hub.connections[id] = std::move(conn);
    settle(hub, from);
}

void hub_receive(Hub& hub, ConnId id, std::string_view bytes, std::int64_t now_ms) {
    const auto it = hub.connections.find(id);
    if (it == hub.connections.end()) return;
    const std::size_t from = hub.out.close.size();
    Connection& conn = it->second;
    const HubLimits& l = hub.limits;
    refill(conn.messages, l.messages_per_second, l.message_burst, now_ms);
    refill(conn.bytes, l.bytes_per_second, l.byte_burst, now_ms);
    // Charged before decoding, so malformed messages use up the allowance too. Landing on exactly
    // zero still passes: with a burst of 1000, a full bucket takes 1000 messages in the same
    // millisecond and the next one cuts the connection.
    conn.messages.tokens -= 1;
    conn.bytes.tokens -= static_cast<double>(bytes.size());
    conn.heard_ms = now_ms;
    ClientMessage message;
    std::string why;
    if (conn.messages.tokens < 0 || conn.bytes.tokens < 0) {
        cut(hub, id, "it sends faster than a player can", now_ms);
    } else if (!decode_client(bytes, message, why)) {
        cut(hub, id, "a bad message: " + why, now_ms);
    } else if (conn.room.empty()) {
        if (const auto* hello = std::get_if<Hello>(&message)) take_hello(hub, conn, *hello, now_ms);
        else cut(hub, id, "it did not say Hello first", now_ms);
    } else {
        const std::string code = conn.room;
        if (const auto room = hub.rooms.find(code); room != hub.rooms.end()) {
            room_receive(room->second, hub.out, id, message, now_ms);
            close_room_if_done(hub, code, now_ms);
        }
    }
    settle(hub, from);
}

void hub_closed(Hub& hub, ConnId id, std::int64_t now_ms) {
    const auto it = hub.connections.find(id);
    // Also the way out when the transport reports a close the hub asked for itself, since that
    // record is already gone.
    if (it == hub.connections.end()) return;
    const std::size_t from = hub.out.close.size();
    const std::string code = it->second.room;
    forget(hub, id);
    if (const auto room = hub.rooms.find(code); room != hub.rooms.end()) {
        room_leave(room->second, hub.out, id, now_ms);
        close_room_if_done(hub, code, now_ms);
    }
    settle(hub, from);
}

void hub_tick(Hub& hub, std::int64_t now_ms) {
    const std::size_t from = hub.out.close.size();
    for (auto it = hub.rooms.begin(); it != hub.rooms.end();) {
        room_tick(it->second, hub.out, now_ms);
        if (room_expired(it->second, now_ms)) {
            for (const Member& m : it->second.members) hub.out.close.push_back({m.id, "the room closed"});
            it = hub.rooms.erase(it);
        } else {
            ++it;
        }
    }
    // Done before the sweep below, so connections of rooms that just closed are not also listed as
    // late.
    settle(hub, from);
    if (now_ms - hub.swept_ms < kSweepMs) return;
    hub.swept_ms = now_ms;
    // Gathered first and cut afterwards, because cut erases from hub.connections, which must not
    // happen while the loop walks it.
    std::vector<std::pair<ConnId, const char*>> late;
    for (const auto& [id, conn] : hub.connections) {
        if (conn.room.empty() && now_ms - conn.opened_ms > hub.limits.hello_within_ms)
            late.push_back({id, "no Hello within 5 s"});
        else if (now_ms - conn.heard_ms > hub.limits.idle_close_ms)
            late.push_back({id, "heard nothing for 30 s"});
    }
    for (const auto& [id, why] : late) cut(hub, id, why, now_ms);
    for (auto it = hub.addresses.begin(); it != hub.addresses.end();) {
        AddressUse& use = it->second;
        while (!use.rooms_created.empty() && now_ms - use.rooms_created.front() >= kMinuteMs)
            use.rooms_created.pop_front();
        // Finishes what forget left: entries kept only for their recent rooms go once those times
        // have expired.
        if (use.connections <= 0 && use.rooms_created.empty()) it = hub.addresses.erase(it);
        else ++it;
    }
}

}  // namespace online
