// A scripted player for the tests and benchmarks of a real link: one
// machine's lockstep side over the window's WebSocket client, whose game time
// follows the clock (held where the core says so, and not caught up after),
// pressing a key now and then. It prints one line of what it saw.
//
//   net_peer ws://HOST:PORT [--players N] [--start-after MS] [--seconds S]
//       creates a room, prints "code CODE" at once, starts the session MS
//       after N players are in and each has a round trip measured (at once
//       when they are in, with MS 0)
//   net_peer ws://HOST:PORT/CODE [--seconds S]
//       joins that room
//
// Each plays S seconds of ticks (S × 100), then prints
//   peer seat=.. delay=.. round_trip_ms=.. join_to_session_ms=.. ticks=..
//        stalls_over_100ms=.. longest_stall_ms=.. first_wait_ms=.. events=.. events_hash=..
//        dropped=SEATS|none
// and the events hash is the same on every peer of a room when lockstep held.
// Status 1 when anything went wrong, with a line on standard error; every
// wait is bounded.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>

#include "platform/net/transport.h"
#include "platform/net/ws/client.h"
#include "platform/online/peer.h"
#include "platform/online/room_code.h"

using namespace online;

namespace {

std::int64_t clock_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int fail(const std::string& why) {
    std::fprintf(stderr, "net_peer: %s\n", why.c_str());
    return 1;
}

struct Options {
    RoomAddress address;
    int players = 2;
    std::int64_t start_after_ms = 0;
    double seconds = 10;
};

bool parse(int argc, char** argv, Options& o, std::string& why) {
    if (argc < 2 || !parse_room_address(argv[1], o.address, why)) {
        if (why.empty()) why = "usage: net_peer ws://HOST:PORT[/CODE] [--players N] [--start-after MS] [--seconds S]";
        return false;
    }
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const char* value = argv[i + 1];
        if (name == "--players") o.players = std::atoi(value);
        else if (name == "--start-after") o.start_after_ms = std::atoll(value);
        else if (name == "--seconds") o.seconds = std::atof(value);
        else return why = "unknown option " + name, false;
    }
    if (argc % 2 != 0) return why = "an option without its value", false;
    if (o.players < 1 || o.players > kMaxPlayers || o.seconds <= 0) return why = "players 1..4, seconds > 0", false;
    return true;
}

// FNV-1a over each relayed event, with its tick and seat.
void hash_event(std::uint64_t& h, const SeatEvent& e) {
    const std::int64_t fields[] = {e.tick, e.seat, static_cast<int>(e.event.kind), e.event.value};
    for (std::int64_t f : fields)
        for (int b = 0; b < 8; ++b) h = (h ^ static_cast<std::uint8_t>(f >> (8 * b))) * 0x100000001b3ull;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    std::string why;
    if (!parse(argc, argv, o, why)) return fail(why);
    const bool host = o.address.code.empty();
    Link link = ws_connect(o.address.host, o.address.port, host ? "/" : "/" + o.address.code);
    Peer peer;
    const std::int64_t hello_ms = clock_ms();
    peer_hello(peer, host ? Role::Create : Role::Join, o.address.code, host ? "Host" : "Guest", "1.0.0", hello_ms);

    const std::int64_t last_tick = static_cast<std::int64_t>(o.seconds * 100);
    // Room to fill, plus the play, plus slack for the link; never forever.
    const std::int64_t give_up_ms = hello_ms + 60000 + o.start_after_ms + last_tick * 10 * 3;
    std::int64_t full_ms = -1, session_ms = -1, game_start_ms = -1, held_ms = 0;
    std::int64_t tick = 0, stall_began = -1, stalls = 0, longest_stall = 0, first_wait = 0, events = 0;
    std::uint32_t round_trip = 0;
    std::uint64_t events_hash = 0xcbf29ce484222325ull;
    std::string dropped;  // the seats the room dropped, as they came
    bool code_told = false;
    std::mt19937 random(static_cast<unsigned>(hello_ms));

    while (tick < last_tick) {
        const std::int64_t now = clock_ms();
        if (now > give_up_ms) return fail("gave up at tick " + std::to_string(tick) + " after " +
                                          std::to_string(now - hello_ms) + " ms");
        if (!peer_pump(peer, link, now)) return fail("a message from the room did not decode");
        std::string closed;
        if (link_status(link, closed) == LinkStatus::Closed) return fail("the link closed: " + closed);
        if (peer.stage == PeerStage::Refused) return fail("refused: " + peer.refusal);
        // The host going after its last tick ends the session beyond ours: fine.
        if (peer.ended && !(peer.end.at_tick && peer.end.tick >= last_tick))
            return fail("the session ended: " + peer.end.text);

        if (host && !code_told && !peer.code.empty()) {
            std::printf("code %s\n", peer.code.c_str());
            std::fflush(stdout);
            code_told = true;
        }
        if (peer.stage == PeerStage::Lobby) {
            bool measured = static_cast<int>(peer.lobby.seats.size()) == o.players;
            for (const LobbySeat& s : peer.lobby.seats) {
                measured = measured && (s.round_trip_ms > 0 || o.start_after_ms == 0);
                if (s.seat == peer.lobby_seat) round_trip = s.round_trip_ms;
            }
            if (host && measured && full_ms < 0) full_ms = now;
            if (host && full_ms >= 0 && now - full_ms >= o.start_after_ms && !peer.start_asked)
                peer_start(peer, 0.25, {'R', 0, std::string(1, '\0') + "100,5,1,1,2,2\r\n"}, now);
        }
        if (peer.stage == PeerStage::Session) {
            if (session_ms < 0) session_ms = now;
            if (game_start_ms < 0 && peer_disk_answer(peer, 0)) game_start_ms = now;
        }
        if (game_start_ms >= 0) {
            // Game time is where the clock says, less the time it was held.
            while (tick < last_tick && tick * 10 <= now - game_start_ms - held_ms) {
                if (peer_advance(peer, tick, now) != Advance::Go) break;
                if (stall_began >= 0) {
                    const std::int64_t stall = now - stall_began;
                    held_ms += stall;
                    // Tick 0 waits for the first bundle on every machine alike: the start, not a stall.
                    if (tick == 0) {
                        first_wait = stall;
                    } else {
                        stalls += stall > 100;
                        longest_stall = std::max(longest_stall, stall);
                    }
                    stall_began = -1;
                }
                for (const SeatEvent& e : peer_tick_events(peer, tick)) {
                    hash_event(events_hash, e);
                    ++events;
                    if (e.event.kind == EventKind::Dropped) dropped += (dropped.empty() ? "" : ",") + std::to_string(e.event.value);
                }
                peer_forget(peer, tick);
                ++tick;
            }
            if (tick < last_tick && tick * 10 <= now - game_start_ms - held_ms && stall_began < 0) stall_began = now;
            // About a key every 1.5 s, as players press them in a round.
            if (random() % 150 == 0) peer_press(peer, {EventKind::Key, static_cast<std::uint8_t>('a' + random() % 26)});
        }
        link_wait(link, 2);
    }
    // Stay a moment, so that the room has every input before this seat goes.
    const std::int64_t linger_until = clock_ms() + 1000;
    while (clock_ms() < linger_until) {
        peer_pump(peer, link, clock_ms());
        link_wait(link, 10);
    }
    link_close(link);
    std::printf("peer seat=%d delay=%d round_trip_ms=%u join_to_session_ms=%lld ticks=%lld stalls_over_100ms=%lld "
                "longest_stall_ms=%lld first_wait_ms=%lld events=%lld events_hash=%016llx dropped=%s\n",
                peer.session.seat, peer.session.delay, round_trip, static_cast<long long>(session_ms - hello_ms),
                static_cast<long long>(tick), static_cast<long long>(stalls), static_cast<long long>(longest_stall),
                static_cast<long long>(first_wait), static_cast<long long>(events), static_cast<unsigned long long>(events_hash),
                dropped.empty() ? "none" : dropped.c_str());
    return 0;
}
