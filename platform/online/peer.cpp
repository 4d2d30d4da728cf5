/*
 * Runs one player's or watcher's end of a session by exchanging cumulative state with the room.
 * peer_receive takes in ticks, disk chunks and acknowledgements; send_inputs states everything
 * still unacknowledged in one message, so a lost message is made good by the next one. The stage
 * moves from Hello through Lobby to Session, and most calls do nothing outside the stage they
 * belong to. During a session the caller asks peer_advance before entering a tick, reads its
 * events with peer_tick_events, and calls peer_poll regularly so that resends happen.
 */
#include "platform/online/peer.h"

#include <algorithm>

namespace online {

namespace {

constexpr std::size_t kInputsBudget = kMaxMessageBytes - 256;
constexpr std::size_t kMaxHashesSent = 64;
constexpr std::size_t kMaxDiskAnswers = 4096;

bool is_host(const Peer& p) { return p.hello.role == Role::Create; }

void queue(Peer& p, const ClientMessage& message) { p.outbox.push_back(encode(message)); }

// Everything the room has not acknowledged, declared as far as fits.
void send_inputs(Peer& p, std::int64_t now) {
    Inputs in;
    in.ticks_ack = p.held;
    if (!is_host(p)) {
        const DiskPosition disk = disk_end(p.disk);
        in.disk_ack = disk.answer;
        in.disk_ack_bytes = disk.bytes;
        p.told_disk = disk;
    }
    // Zero once the room has resumed that pause, so an answered request is not repeated.
    in.resume = p.resume > p.resumed ? p.resume : 0;
    const std::size_t hashes = std::min(p.hashes.size(), kMaxHashesSent);
    in.hashes.assign(p.hashes.begin(), p.hashes.begin() + static_cast<std::ptrdiff_t>(hashes));
    if (!peer_is_watcher(p)) {
        in.declared = p.declared;
        // A running size estimate, held against kInputsBudget: 10 hashes and one tick with 3
        // events come to 64 + 120 + 8 + 6 = 198.
        std::size_t bytes = 64 + 12 * hashes;
        for (const TickEvents& t : p.local) {
            // Ticks from `declared` on can still gain events through peer_press, so they are held
            // back.
            if (t.tick >= p.declared) break;
            const std::size_t size = 8 + 2 * t.events.size();
            if (bytes + size > kInputsBudget) {
                // Declaring past a tick whose events were left out would pass it off as complete.
                // If 120 ticks are declared but tick 95 does not fit, this message declares 95,
                // and peer_poll sends again while the acknowledgement lags.
                in.declared = t.tick;  // the rest next time
                break;
            }
            bytes += size;
            in.ticks.push_back(t);
        }
    }
    queue(p, in);
    p.sent_ms = now;
    p.told_ticks = p.held;
}

void take(Peer& p, const Welcome& m) {
    // A repeated Hello can bring a second Welcome; it must not pull a later stage back to Lobby.
    if (p.stage != PeerStage::Hello) return;
    p.stage = PeerStage::Lobby;
    p.code = m.code;
    p.lobby_seat = m.seat;
}

void take(Peer& p, const Session& m, std::int64_t now) {
    if (p.stage != PeerStage::Hello && p.stage != PeerStage::Lobby) return;
    p.stage = PeerStage::Session;
    p.session = m;
    p.disk_send = DiskSend{{}, {}, now};
    send_inputs(p, now);  // tells the room the session arrived
    if (is_host(p))
        for (DiskChunk& c : disk_due(p.disk, p.disk_send, now)) queue(p, std::move(c));
}

void take(Peer& p, const Ticks& t, std::int64_t now) {
    if (p.stage != PeerStage::Session) return;
    if (t.inputs_ack > p.inputs_acked) {
        p.inputs_acked = t.inputs_ack;
        std::erase_if(p.local, [&](const TickEvents& e) { return e.tick < p.inputs_acked; });
    }
    if (is_host(p)) disk_acknowledged(p.disk_send, {t.disk_ack, t.disk_ack_bytes}, now);
    if (t.hash_ack > p.hash_acked) {
        p.hash_acked = t.hash_ack;
        std::erase_if(p.hashes, [&](const TickHash& h) { return h.tick < p.hash_acked; });
    }
    p.resumed = std::max(p.resumed, t.resumed);
    // Accepts a bundle that overlaps what is held, but not one that leaves a gap. With 40 held, a
    // bundle of 5 from tick 38 adds the events of ticks 40 to 42 and makes `held` 43; one starting
    // at 41 is ignored. This keeps `events` free of repeats.
    if (t.first <= p.held && t.first + t.count > p.held) {
        for (const SeatEvent& e : t.events)
            if (e.tick >= p.held) p.events.push_back(e);
        p.held = t.first + t.count;
        p.stalled.clear();
    } else if (t.first < p.held) {
        p.told_ticks = -1;  // the room has not heard our acknowledgement: say it again
    }
}

}  // namespace

bool peer_is_watcher(const Peer& peer) { return peer.hello.role == Role::Watch; }

void peer_hello(Peer& peer, Role role, std::string code, std::string name, std::string game_version,
                std::int64_t now_ms) {
    peer = Peer{};
    peer.hello = Hello{kProtocolVersion, std::move(game_version), role, std::move(code), std::move(name)};
    peer.stage = PeerStage::Hello;
    peer.hello_sent_ms = now_ms;
    queue(peer, peer.hello);
}

bool peer_receive(Peer& peer, std::string_view bytes, std::int64_t now_ms) {
    RoomMessage message;
    std::string why;
    if (!decode_room(bytes, message, why)) return false;
    if (const auto* m = std::get_if<Refused>(&message)) {
        peer.stage = PeerStage::Refused;
        peer.refusal = m->text;
    } else if (const auto* welcome = std::get_if<Welcome>(&message)) {
        take(peer, *welcome);
    } else if (const auto* lobby = std::get_if<Lobby>(&message)) {
        peer.lobby = *lobby;
    } else if (const auto* session = std::get_if<Session>(&message)) {
        take(peer, *session, now_ms);
    } else if (const auto* ticks = std::get_if<Ticks>(&message)) {
        take(peer, *ticks, now_ms);
    } else if (const auto* chunk = std::get_if<DiskChunk>(&message)) {
        if (peer.stage == PeerStage::Session && !is_host(peer)) {
            const DiskTake took = disk_take(peer.disk, peer.disk_early, *chunk, kMaxDiskAnswers);
            if (took == DiskTake::Bad) return false;
            // No real end equals {-1, -1}, so peer_poll finds the acknowledgement outdated and
            // sends it again.
            if (took == DiskTake::Repeat) peer.told_disk = {-1, -1};
        }
    } else if (const auto* stalled = std::get_if<Stalled>(&message)) {
        peer.stalled = stalled->seats;
    } else if (const auto* ping = std::get_if<Ping>(&message)) {
        queue(peer, Pong{ping->id});
    } else if (const auto* end = std::get_if<End>(&message)) {
        // The first End stands; later ones cannot move the tick at which the session stops.
        if (!peer.ended) {
            peer.ended = true;
            peer.end = *end;
        }
    }
    return true;
}

void peer_poll(Peer& peer, std::int64_t now_ms) {
    switch (peer.stage) {
    case PeerStage::Hello:
        if (now_ms - peer.hello_sent_ms >= kHelloAgainMs) {
            queue(peer, peer.hello);
            peer.hello_sent_ms = now_ms;
        }
        return;
    case PeerStage::Lobby:
        if (peer.start_asked && now_ms - peer.start_sent_ms >= kPeerResendMs) {
            queue(peer, peer.start);
            peer.start_sent_ms = now_ms;
        }
        return;
    case PeerStage::Session: break;
    default: return;
    }
    // An End tied to a tick keeps the exchange going, since the ticks before it may still be on
    // their way.
    if (peer.ended && !peer.end.at_tick) return;
    const bool due = peer.waiting || peer.held > peer.told_ticks || peer.declared > peer.inputs_acked ||
                     !peer.hashes.empty() || peer.resume > peer.resumed ||
                     (!is_host(peer) && disk_end(peer.disk) != peer.told_disk);
    const std::int64_t quiet = now_ms - peer.sent_ms;
    // Unanswered state goes out at most once per kPeerResendMs from here; otherwise the keep-alive
    // interval applies. Sends from peer_keep_pace and peer_resume restart the same clock.
    if ((due && quiet >= kPeerResendMs) || quiet >= kPeerKeepAliveMs) send_inputs(peer, now_ms);
    if (is_host(peer))
        for (DiskChunk& c : disk_due(peer.disk, peer.disk_send, now_ms)) queue(peer, std::move(c));
}

void peer_start(Peer& peer, double seed, DiskAnswer settings_read, std::int64_t now_ms) {
    if (!is_host(peer) || peer.stage != PeerStage::Lobby || peer.start_asked) return;
    peer.start_asked = true;
    peer.start.seed = seed;
    settings_read.total = static_cast<std::int64_t>(settings_read.bytes.size());
    // Replaces the whole list, so later answers must be added after this call. Nothing is sent
    // yet: the chunks start when the Session message arrives.
    peer.disk = {std::move(settings_read)};
    queue(peer, peer.start);
    peer.start_sent_ms = now_ms;
}

std::int64_t peer_press(Peer& peer, Event event) {
    if (peer.stage != PeerStage::Session || peer_is_watcher(peer) || peer.ended) return -1;
    // A declared tick is closed to new events, so the stamp is never below `declared`. With
    // current 100, delay 6 and declared 106, the event goes to 106.
    std::int64_t tick = std::max(peer.current + peer.session.delay, peer.declared);
    // Joins the newest local tick if that is later, which keeps `local` ascending. Once 106 has
    // its 8 events the next press opens 107, and the one after that joins 107 too.
    if (!peer.local.empty() && peer.local.back().tick >= tick) {
        tick = peer.local.back().tick;
        if (peer.local.back().events.size() >= static_cast<std::size_t>(kMaxEventsPerTick)) ++tick;
    }
    if (tick >= kMaxTicks) return -1;
    if (peer.local.empty() || peer.local.back().tick != tick) peer.local.push_back({tick, {}});
    peer.local.back().events.push_back(event);
    return tick;
}

void peer_keep_pace(Peer& peer, std::int64_t tick, std::int64_t now_ms) {
    if (peer.stage != PeerStage::Session) return;
    // Never moves back, and runs at most kPeerPaceBeyondHeld past the bundles: asked for tick 130
    // with 100 held, `current` becomes 110, and a delay of 6 declares 116.
    peer.current = std::max(peer.current, std::min(tick, peer.held + kPeerPaceBeyondHeld));
    if (peer_is_watcher(peer)) return;
    const std::int64_t declared = std::min(peer.current + peer.session.delay, kMaxTicks);
    if (declared > peer.declared) {
        peer.declared = declared;
        send_inputs(peer, now_ms);
    }
}

Advance peer_advance(Peer& peer, std::int64_t tick, std::int64_t now_ms) {
    if (peer.stage != PeerStage::Session) return Advance::Wait;
    // Checked before pacing, so no inputs are declared on behalf of a tick the session will not
    // reach.
    if (peer.ended && (!peer.end.at_tick || tick >= peer.end.tick)) return Advance::Ended;
    peer_keep_pace(peer, tick, now_ms);
    // Holding ticks below `held` means tick 100 needs `held` at 101 or more. The flag also makes
    // peer_poll repeat the inputs while game time waits.
    peer.waiting = tick >= peer.held;
    return peer.waiting ? Advance::Wait : Advance::Go;
}

std::span<const SeatEvent> peer_tick_events(const Peer& peer, std::int64_t tick) {
    if (tick < peer.kept || tick >= peer.held) return {};
    // The binary search relies on `events` being ordered by tick. The result points into that
    // vector, so it must not be used after peer_receive or peer_forget changes it.
    const auto range = std::equal_range(peer.events.begin(), peer.events.end(), SeatEvent{tick, 0, {}},
                                        [](const SeatEvent& a, const SeatEvent& b) { return a.tick < b.tick; });
    // Pointer and size: the web build's library has no span from iterators.
    return {peer.events.data() + (range.first - peer.events.begin()),
            static_cast<std::size_t>(range.second - range.first)};
}

void peer_forget(Peer& peer, std::int64_t tick) {
    if (tick <= peer.kept) return;
    peer.kept = tick;
    std::erase_if(peer.events, [&](const SeatEvent& e) { return e.tick < tick; });
}

void peer_add_disk_answer(Peer& peer, DiskAnswer answer, std::int64_t now_ms) {
    if (!is_host(peer)) return;
    answer.total = static_cast<std::int64_t>(answer.bytes.size());
    peer.disk.push_back(std::move(answer));
    // Outside a session the answer just waits in the list; the Session message sets off the
    // sending.
    if (peer.stage == PeerStage::Session)
        for (DiskChunk& c : disk_due(peer.disk, peer.disk_send, now_ms)) queue(peer, std::move(c));
}

const DiskAnswer* peer_disk_answer(const Peer& peer, std::int64_t k) {
    if (k < 0 || k >= static_cast<std::int64_t>(peer.disk.size())) return nullptr;
    const DiskAnswer& a = peer.disk[static_cast<std::size_t>(k)];
    // The pointer goes into peer.disk, so an answer added later, by peer_add_disk_answer or an
    // arriving chunk, may leave it dangling.
    return static_cast<std::int64_t>(a.bytes.size()) == a.total ? &a : nullptr;
}

void peer_hash(Peer& peer, std::int64_t tick, std::uint64_t value) {
    if (peer.stage != PeerStage::Session || tick % kHashEvery != 0 || tick < peer.hash_acked) return;
    // Keeps the hashes ascending with one per tick: send_inputs takes them from the front, oldest
    // first, and a tick hashed twice keeps its first value.
    if (!peer.hashes.empty() && tick <= peer.hashes.back().tick) return;
    peer.hashes.push_back({tick, value});
}

void peer_resume(Peer& peer, std::int64_t k, std::int64_t now_ms) {
    // Requests only go up, so asking again for the same pause does nothing; peer_poll does the
    // repeating until the room confirms it.
    if (peer.stage != PeerStage::Session || peer_is_watcher(peer) || k <= peer.resume) return;
    peer.resume = k;
    send_inputs(peer, now_ms);
}

}  // namespace online
