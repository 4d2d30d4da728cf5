// One room of the rooms server: the lobby, the session it relays tick by
// tick, the drop and out-of-step decisions, and the canonical log a watcher
// replays. Plain data and free functions; time is passed in (milliseconds of
// a monotonic clock) and everything the room says goes into an Outbox.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/online/disk_stream.h"
#include "platform/online/protocol.h"

namespace online {

using ConnId = std::uint64_t;

struct Outgoing {
    ConnId to = 0;
    std::string bytes;
};

struct Closing {
    ConnId id = 0;
    std::string why;  // for the server's log and the tests
};

// What the room (or the server around it) wants done: messages to send, then
// connections to close once their messages are out.
struct Outbox {
    std::vector<Outgoing> messages;
    std::vector<Closing> close;
};

struct RoomLimits {
    std::int64_t drop_after_ms = 3000;      // a player heard nothing from
    std::int64_t stall_notice_ms = 250;     // a tick waited for this long names its laggards
    std::int64_t resend_ms = 20;
    std::int64_t lobby_ping_ms = 250;
    std::int64_t session_ping_ms = 1000;
    std::int64_t lobby_every_ms = 1000;
    std::int64_t lobby_expire_ms = 30 * 60 * 1000;  // a lobby never started
    std::int64_t ended_keep_ms = 10 * 60 * 1000;    // an ended room's log, for watchers
    std::int64_t reach_margin = 16;                 // ticks a player may declare beyond its due
    std::int64_t watch_window = 500;                // ticks in flight to a watcher
    std::size_t max_log_bytes = std::size_t{4} << 20;
    std::size_t max_disk_answers = 256;
    std::int64_t max_ticks = kMaxTicks;
};

struct PingSent {
    std::uint64_t id = 0;
    std::int64_t at_ms = -1;
};

// A connection in the room: a player (seat 1..4) or a watcher (seat 0).
struct Member {
    ConnId id = 0;
    std::uint8_t seat = 0;
    std::string name;
    std::int64_t heard_ms = 0;
    std::int64_t sent_ms = 0;        // the last Ticks or Session
    PingSent pings[4];
    std::uint64_t next_ping = 1;
    std::int64_t pinged_ms = 0;
    std::vector<std::uint32_t> round_trips;  // the recent ones, oldest first
    // What it has acknowledged, and what it has been told.
    bool session_acked = false;
    std::int64_t ticks_ack = 0;
    std::int64_t sent_to = 0;        // ticks below it went out at least once
    std::int64_t hash_ack = 0;       // its hashes held for ticks < hash_ack
    std::int64_t told_inputs = 0, told_hash = 0, told_resumed = 0;
    DiskPosition told_disk;          // host: the room's disk acknowledgement it was told
    DiskSend disk;                   // the room's disk answers on their way to it
    bool ended = false;              // told End (a watcher out of step)
    std::int64_t end_sent_ms = 0;
    std::int64_t stalled_sent_ms = 0;
};

// A player's place in the session.
struct Seat {
    ConnId member = 0;
    std::string name;
    std::int64_t declared = 0;       // its inputs held for ticks < declared
    bool gone = false;
    std::int64_t gone_at = 0;        // the tick its Dropped is in
    std::vector<SeatEvent> pending;  // its events of ticks not yet complete, ascending
};

struct HashSlot {
    std::uint64_t value = 0;
    std::uint8_t seats = 0;  // bit per player that reported it
};

enum class RoomStage { Lobby, Playing, Ended };

struct Room {
    std::string code;
    std::string game_version;
    RoomLimits limits;
    RoomStage stage = RoomStage::Lobby;
    std::int64_t created_ms = 0, ended_ms = 0, lobby_sent_ms = 0;
    std::vector<Member> members;  // in the order they came: the host first

    double seed = 0;
    int delay = kMinDelay;
    std::vector<Seat> seats;          // seat k at index k-1
    std::int64_t completed = 0;       // ticks 0..completed-1 are complete
    std::vector<SeatEvent> log;       // their events, in order
    std::vector<DiskAnswer> disk;     // from the host; the last may still be coming
    std::vector<DiskChunk> disk_early;  // pieces that came before the ones they follow
    std::int64_t pauses = 0, resumed = 0;
    std::vector<HashSlot> hashes;     // by tick / kHashEvery
    bool ending = false;              // End was sent
    End end;
    std::int64_t blocked_tick = -1, blocked_ms = 0;
    std::vector<std::uint8_t> stalled;
    std::size_t log_bytes = 0;
};

// D from the players' median round trips: every peer waits for the events of
// every seat, its own included, so the largest round trip is what a tick's
// events take to come back; ceil of it in ticks, plus 2, within 2..30.
int choose_delay(std::span<const std::uint32_t> round_trips_ms);

void room_open(Room& room, std::string code, std::string game_version, const RoomLimits& limits,
               std::int64_t now_ms);

// A connection that said Hello with this room's code (or created it). Gives
// the refusal, one line, or empty when it is in.
std::string room_admit(Room& room, Outbox& out, ConnId id, const Hello& hello, std::int64_t now_ms);

// A message from a member. False when it breaks the rules: the caller closes
// that connection (the room has already let it go and said why in `out`).
bool room_receive(Room& room, Outbox& out, ConnId id, const ClientMessage& message, std::int64_t now_ms);

// The connection closed or was cut off.
void room_leave(Room& room, Outbox& out, ConnId id, std::int64_t now_ms);

// Timers: pings, lobby news, resends, stall notices, drops of the silent.
void room_tick(Room& room, Outbox& out, std::int64_t now_ms);

// True when the room has nothing left to keep: its members are to be closed
// and the room forgotten.
bool room_expired(const Room& room, std::int64_t now_ms);

bool room_has(const Room& room, ConnId id);

// The median of the member's recent round trips, 0 when none came back yet.
std::uint32_t median_round_trip(const Member& member);

}  // namespace online
