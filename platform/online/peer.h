// One machine's side of a lockstep session: it stamps the local player's
// events D ticks ahead, declares its inputs complete as game time moves,
// holds every bundle of completed ticks the room relays, and says when game
// time may pass the start of a tick. Plain data and free functions; time is
// passed in (milliseconds of a monotonic clock) and messages for the room go
// into `outbox`, for the caller to send.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/online/disk_stream.h"
#include "platform/online/protocol.h"

namespace online {

enum class PeerStage { Idle, Hello, Lobby, Session, Refused };

struct Peer {
    PeerStage stage = PeerStage::Idle;
    Hello hello;
    std::string refusal;            // Refused: the room's line
    std::string code;               // Welcome
    std::uint8_t lobby_seat = 0;
    Lobby lobby;
    std::int64_t hello_sent_ms = 0;

    bool start_asked = false;       // the host asked to start
    Start start;
    std::int64_t start_sent_ms = 0;

    Session session;                // once in a session
    std::int64_t held = 0;          // bundles of ticks < held are here
    std::vector<SeatEvent> events;  // their events, in order, from `kept` on
    std::int64_t kept = 0;          // ticks before it were forgotten
    std::int64_t current = 0;       // the tick game time is in (or waits at the start of)
    std::int64_t declared = 0;      // inputs complete for ticks < declared
    std::int64_t inputs_acked = 0;  // the room holds them for ticks < inputs_acked
    std::vector<TickEvents> local;  // own events not yet acknowledged, ascending
    bool waiting = false;           // the last advance had to wait

    std::vector<DiskAnswer> disk;   // host: its own answers; the others: the room's
    std::vector<DiskChunk> disk_early;
    DiskSend disk_send;             // host
    DiskPosition told_disk;         // the others: the acknowledgement last sent
    std::vector<TickHash> hashes;   // not yet acknowledged
    std::int64_t hash_acked = 0;
    std::int64_t resume = 0;        // the pause this machine asks to resume
    std::int64_t resumed = 0;       // pauses the room has resumed
    std::vector<std::uint8_t> stalled;  // seats the room waits for

    bool ended = false;
    End end;

    std::int64_t sent_ms = 0;       // the last Inputs
    std::int64_t told_ticks = 0;    // the ticks acknowledgement last sent
    std::vector<std::string> outbox;
};

constexpr std::int64_t kPeerResendMs = 20;
// While a machine waits for the room, its declarations may run this many
// ticks past the bundles it holds (within the room's reach margin), so a
// wait does not hold back its inputs for the ticks after.
constexpr std::int64_t kPeerPaceBeyondHeld = 10;
constexpr std::int64_t kPeerKeepAliveMs = 250;
constexpr std::int64_t kHelloAgainMs = 250;

// Asks to create (code empty), join or watch a room.
void peer_hello(Peer& peer, Role role, std::string code, std::string name, std::string game_version,
                std::int64_t now_ms);

// A message from the room. False when it is not one (the caller may give up
// on the link).
bool peer_receive(Peer& peer, std::string_view bytes, std::int64_t now_ms);

// Resends what waits for an answer; keeps the room hearing from us.
void peer_poll(Peer& peer, std::int64_t now_ms);

// The host starts the session with its seed and the settings read at start.
void peer_start(Peer& peer, double seed, DiskAnswer settings_read, std::int64_t now_ms);

// A local event (key, Pause, SkipIntro): stamped for the current tick + D,
// or the next tick with room when that one has 8 already. Gives the tick,
// or -1 when there is no session to put it in.
std::int64_t peer_press(Peer& peer, Event event);

enum class Advance {
    Go,     // the bundle of the tick is here: game time may pass its start
    Wait,   // not yet: pump the link and ask again
    Ended,  // the session ends at or before this tick
};

// Game time wants to reach the start of `tick`: declares the inputs of every
// tick up to `tick` + D - 1 complete (never beyond what the held bundles
// allow) and says whether game time may pass.
Advance peer_advance(Peer& peer, std::int64_t tick, std::int64_t now_ms);

// This machine holds game time (a disk answer or a late bundle on its way)
// while the session's schedule goes on to `tick`: its inputs are declared
// as if game time were there, so the others need not wait for it later.
void peer_keep_pace(Peer& peer, std::int64_t tick, std::int64_t now_ms);

// The events of a held tick, in seat order (empty for one not held or forgotten).
std::span<const SeatEvent> peer_tick_events(const Peer& peer, std::int64_t tick);

// Frees the events of ticks before `tick`.
void peer_forget(Peer& peer, std::int64_t tick);

// Host: the next disk answer (a later read or a save's result), numbered in
// the order given; answer 0 is the settings read given to peer_start.
void peer_add_disk_answer(Peer& peer, DiskAnswer answer, std::int64_t now_ms);

// Disk answer k once it is here whole, else null.
const DiskAnswer* peer_disk_answer(const Peer& peer, std::int64_t k);

// The hash of the confirmed state at the start of `tick` (a multiple of 50).
void peer_hash(Peer& peer, std::int64_t tick, std::uint64_t value);

// A key was pressed while held by pause k (counted from 1).
void peer_resume(Peer& peer, std::int64_t k, std::int64_t now_ms);

bool peer_is_watcher(const Peer& peer);

}  // namespace online
