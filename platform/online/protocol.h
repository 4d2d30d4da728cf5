// The messages between a player's (or watcher's) machine and the rooms
// server, and their codec. Each message is one binary WebSocket message: a
// kind byte, then its fields as canonical LEB128 numbers, fixed little-endian
// numbers and length-prefixed bytes, as in the replay file. Client kinds are
// lower-case letters, room kinds upper-case, so a message sent the wrong way
// is refused by its kind. docs/online.md lists every field and limit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace online {

constexpr std::uint64_t kProtocolVersion = 2;
constexpr std::size_t kMaxMessageBytes = 8192;

// 10 ms of game time (the game's clock counts 910000 units a second).
constexpr std::int64_t kTickUnits = 9100;
// A day of play: no session, and so no tick number, goes beyond it.
constexpr std::int64_t kMaxTicks = std::int64_t{86400} * 100;
constexpr int kMaxPlayers = 4;
constexpr int kMaxWatchers = 16;
constexpr int kMaxEventsPerTick = 8;  // per seat
constexpr int kHashEvery = 50;        // ticks
constexpr int kMinDelay = 2, kMaxDelay = 30;
constexpr std::size_t kMaxNameBytes = 16;
constexpr std::size_t kMaxVersionBytes = 64;
constexpr std::size_t kMaxTextBytes = 200;  // Refused, End
constexpr std::size_t kCodeBytes = 6;
// The settings read (256 KiB at most, and its status byte) with room to spare.
constexpr std::size_t kMaxDiskAnswerBytes = (std::size_t{256} << 10) + 256;
constexpr std::size_t kDiskChunkBytes = 8000;

enum class EventKind : std::uint8_t {
    Key = 0,       // a byte poll_key returns
    ScanKey = 1,   // 0 and a scan code byte
    Pause = 2,
    SkipIntro = 3,
    Dropped = 4,   // only the room adds it: seat `value` left at this tick
};

struct Event {
    EventKind kind = EventKind::Key;
    std::uint8_t value = 0;  // Key: nonzero byte; ScanKey: scan code; Dropped: seat
    friend bool operator==(const Event&, const Event&) = default;
};

// One seat's events of one tick, in the order they were made.
struct TickEvents {
    std::int64_t tick = 0;
    std::vector<Event> events;  // 1..kMaxEventsPerTick
    friend bool operator==(const TickEvents&, const TickEvents&) = default;
};

// An event of a completed tick, as the room relays it.
struct SeatEvent {
    std::int64_t tick = 0;
    std::uint8_t seat = 0;  // 1..4
    Event event;
    friend bool operator==(const SeatEvent&, const SeatEvent&) = default;
};

enum class Role : std::uint8_t { Create = 0, Join = 1, Watch = 2 };

// ---- client to room --------------------------------------------------------

struct Hello {
    std::uint64_t protocol = kProtocolVersion;
    std::string game_version;  // printable, 1..64
    Role role = Role::Create;
    std::string code;          // Join, Watch: 6 letters; Create: empty
    std::string name;          // players: 1..16 printable ASCII; watchers may leave it empty
    friend bool operator==(const Hello&, const Hello&) = default;
};

// The host starts the session. The settings read at start follows as disk
// answer 0.
struct Start {
    double seed = 0;  // finite
    friend bool operator==(const Start&, const Start&) = default;
};

struct TickHash {
    std::int64_t tick = 0;  // a multiple of kHashEvery
    std::uint64_t value = 0;
    friend bool operator==(const TickHash&, const TickHash&) = default;
};

// Sent every tick and again while anything waits for an answer.
struct Inputs {
    std::int64_t ticks_ack = 0;      // bundles held: the next tick expected
    std::int64_t disk_ack = 0;       // disk answers held whole
    std::int64_t disk_ack_bytes = 0; // bytes held of the next one
    std::int64_t declared = 0;       // this seat's inputs complete for ticks < declared
    std::int64_t resume = 0;         // asks the room to resume pause `resume` (0: none)
    std::vector<TickHash> hashes;    // not yet acknowledged, ascending
    std::vector<TickEvents> ticks;   // not yet acknowledged, ascending, all < declared
    friend bool operator==(const Inputs&, const Inputs&) = default;
};

// A piece of a disk answer: exactly what a replay's `R` or `W` record holds
// after its poll. Host to room ('d') and room to everyone ('D').
struct DiskChunk {
    std::int64_t index = 0;    // the answer's number: 0 is the settings read at start
    std::uint8_t kind = 'R';   // 'R' a read, 'W' a save
    std::int64_t total = 0;    // the answer's size, 1..kMaxDiskAnswerBytes
    std::int64_t offset = 0;
    std::string bytes;         // 1..kDiskChunkBytes, within total
    friend bool operator==(const DiskChunk&, const DiskChunk&) = default;
};

struct Pong {
    std::uint64_t id = 0;
    friend bool operator==(const Pong&, const Pong&) = default;
};

// ---- room to client --------------------------------------------------------

struct Refused {
    std::string text;  // one line
    friend bool operator==(const Refused&, const Refused&) = default;
};

struct Welcome {
    std::string code;
    std::uint8_t seat = 0;  // place in the lobby now (1 the host); 0 a watcher
    friend bool operator==(const Welcome&, const Welcome&) = default;
};

struct LobbySeat {
    std::uint8_t seat = 0;
    std::string name;
    std::uint32_t round_trip_ms = 0;  // median of the recent pings; 0 none yet
    friend bool operator==(const LobbySeat&, const LobbySeat&) = default;
};

struct Lobby {
    std::vector<LobbySeat> seats;  // 1..4, in seat order
    std::uint8_t watchers = 0;
    friend bool operator==(const Lobby&, const Lobby&) = default;
};

struct SessionSeat {
    std::uint8_t seat = 0;
    std::string name;
    friend bool operator==(const SessionSeat&, const SessionSeat&) = default;
};

struct Session {
    double seed = 0;
    std::uint8_t delay = kMinDelay;  // D, in ticks
    std::uint8_t seat = 0;           // the receiver's; 0 a watcher
    std::vector<SessionSeat> seats;  // 1..4, in seat order
    friend bool operator==(const Session&, const Session&) = default;
};

// Completed ticks first..first+count-1 (only the ones with events listed),
// and the room's acknowledgements of what this connection sent.
struct Ticks {
    std::int64_t inputs_ack = 0;      // the receiver's inputs held for ticks < inputs_ack
    std::int64_t disk_ack = 0;        // host: disk answers held whole
    std::int64_t disk_ack_bytes = 0;  // host: bytes held of the next one
    std::int64_t hash_ack = 0;        // hashes held for ticks < hash_ack
    std::int64_t resumed = 0;         // pauses resumed so far
    std::int64_t first = 0;
    std::int64_t count = 0;
    std::vector<SeatEvent> events;    // ticks within the range, ascending, seat order within a tick
    friend bool operator==(const Ticks&, const Ticks&) = default;
};

// Seats the room has waited for longer than it should (empty: none now).
struct Stalled {
    std::vector<std::uint8_t> seats;  // ascending
    friend bool operator==(const Stalled&, const Stalled&) = default;
};

struct Ping {
    std::uint64_t id = 0;
    friend bool operator==(const Ping&, const Ping&) = default;
};

struct End {
    std::string text;          // "the host left", "out of step at tick 150"
    bool at_tick = false;      // false: at once
    std::int64_t tick = 0;     // every machine plays to the start of this tick
    friend bool operator==(const End&, const End&) = default;
};

using ClientMessage = std::variant<Hello, Start, Inputs, DiskChunk, Pong>;
using RoomMessage = std::variant<Refused, Welcome, Lobby, Session, Ticks, DiskChunk, Stalled, Ping, End>;

std::string encode(const ClientMessage& message);
std::string encode(const RoomMessage& message);

// Each refuses anything that is not exactly one well-formed message of its
// direction within the limits above, and says why.
bool decode_client(std::string_view bytes, ClientMessage& message, std::string& why);
bool decode_room(std::string_view bytes, RoomMessage& message, std::string& why);

// A name or version that can be shown on one line.
bool printable_ascii(std::string_view text);

}  // namespace online
