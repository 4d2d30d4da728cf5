/*
 * Runs one room: it admits members, collects the players' inputs, and relays a tick once every
 * seat still in has declared it. Entry points take the current time and fill an Outbox with
 * encoded messages and connections to close. Inputs reach take_inputs through room_receive;
 * complete_ticks then moves finished ticks from the seats' pending queues to the log, from which
 * send_ticks serves each member. Lost messages are made good by acknowledgements, by `told_`
 * fields that note what a member was last told, and by room_tick, which has to be called
 * regularly.
 */
#include "platform/online/room.h"

#include <algorithm>

namespace online {

namespace {

constexpr std::size_t kRoundTripSamples = 9;
// An estimate of 3 bytes an event and 6 a group in send_ticks is held against this, so the encoded
// message stays below the 8192 bytes a client accepts.
constexpr std::size_t kTicksBudget = kMaxMessageBytes - 400;  // room for the fields before the events
constexpr std::int64_t kStalledRepeatMs = 250;

Member* find_member(Room& room, ConnId id) {
    for (Member& m : room.members)
        if (m.id == id) return &m;
    return nullptr;
}

void send(Outbox& out, ConnId to, const RoomMessage& message) { out.messages.push_back({to, encode(message)}); }

bool is_player(const Member& m) { return m.seat >= 1; }
// Seats are filled by start_session and stay filled after the end. Stage Ended without seats
// therefore means a room that closed in its lobby.
bool session_begun(const Room& room) { return !room.seats.empty(); }
bool is_host(const Member& m) { return m.seat == 1; }

int player_count(const Room& room) {
    int n = 0;
    for (const Member& m : room.members) n += is_player(m);
    return n;
}

int watcher_count(const Room& room) {
    return static_cast<int>(room.members.size()) - player_count(room);
}

// Everyone gets the same bytes, so they are encoded once. Members are kept in seat order, because
// players join at the end and let_go renumbers in order; clients refuse a lobby with seats out of
// order.
void send_lobby(Room& room, Outbox& out, std::int64_t now) {
    Lobby lobby;
    for (const Member& m : room.members)
        if (is_player(m)) lobby.seats.push_back({m.seat, m.name, median_round_trip(m)});
    lobby.watchers = static_cast<std::uint8_t>(watcher_count(room));
    const std::string bytes = encode(RoomMessage{lobby});
    for (const Member& m : room.members) out.messages.push_back({m.id, bytes});
    room.lobby_sent_ms = now;
}

void send_session(Room& room, Outbox& out, Member& m, std::int64_t now) {
    Session s;
    s.seed = room.seed;
    s.delay = static_cast<std::uint8_t>(room.delay);
    s.seat = m.seat;
    for (std::size_t i = 0; i < room.seats.size(); ++i)
        s.seats.push_back({static_cast<std::uint8_t>(i + 1), room.seats[i].name});
    send(out, m.id, s);
    if (room.ending) {
        send(out, m.id, room.end);
        m.end_sent_ms = now;
    }
    m.sent_ms = now;
}

DiskPosition host_disk_ack(const Room& room, const Member& m) {
    return is_host(m) ? disk_end(room.disk) : DiskPosition{};
}

std::int64_t inputs_ack(const Room& room, const Member& m) {
    return is_player(m) ? room.seats[m.seat - 1].declared : 0;
}

// The ticks a member may be sent now: all completed ones for a player, a
// window past its acknowledgement for a watcher.
std::int64_t tick_limit(const Room& room, const Member& m) {
    if (is_player(m)) return room.completed;
    return std::min(room.completed, m.ticks_ack + room.limits.watch_window);
}

// Sends everything the member has not acknowledged from its first unacknowledged
// tick on, split to stay within a message (a watcher gets one message at a time).
void send_ticks(Room& room, Outbox& out, Member& m, std::int64_t now) {
    Ticks t;
    t.inputs_ack = inputs_ack(room, m);
    const DiskPosition disk = host_disk_ack(room, m);
    t.disk_ack = disk.answer;
    t.disk_ack_bytes = disk.bytes;
    t.hash_ack = m.hash_ack;
    t.resumed = room.resumed;
    const std::int64_t limit = tick_limit(room, m);
    // Starting from the acknowledgement rather than from what was sent repeats ticks that may be
    // lost. The binary search works because complete_ticks appends to the log in tick order.
    std::int64_t first = std::min(m.ticks_ack, limit);
    auto it = std::lower_bound(room.log.begin(), room.log.end(), first,
                               [](const SeatEvent& e, std::int64_t tick) { return e.tick < tick; });
    // Runs at least once, so acknowledgements go out even when there are no ticks and count is 0.
    do {
        t.first = first;
        t.events.clear();
        std::size_t bytes = 0;
        std::int64_t end = limit;
        while (it != room.log.end() && it->tick < limit) {
            std::size_t group = 0;
            auto next = it;
            while (next != room.log.end() && next->tick == it->tick) {
                group += 3;
                ++next;
            }
            // A tick's events are never split. If the group at tick 40 does not fit, this message
            // covers ticks up to 39 and the next starts at 40. The first group is taken whatever
            // its size, so each message moves forward.
            if (bytes + group + 6 > kTicksBudget && !t.events.empty()) {
                end = it->tick;
                break;
            }
            bytes += group + 6;
            t.events.insert(t.events.end(), it, next);
            it = next;
        }
        t.count = end - first;
        send(out, m.id, t);
        first = end;
    } while (first < limit && is_player(m));
    m.told_inputs = t.inputs_ack;
    m.told_hash = t.hash_ack;
    m.told_resumed = t.resumed;
    m.told_disk = disk;
    m.sent_to = std::max(m.sent_to, first);
    m.sent_ms = now;
}

// The host made the disk answers, so it gets none back. Others wait until their first Inputs shows
// that the Session arrived.
void send_disk(Room& room, Outbox& out, Member& m, std::int64_t now) {
    if (is_host(m) || !m.session_acked) return;
    for (DiskChunk& c : disk_due(room.disk, m.disk, now)) send(out, m.id, std::move(c));
}

// Whether the member has something it has not been told, or not acknowledged.
bool ticks_due(const Room& room, const Member& m) {
    // Any difference counts, so setting a `told_` field to -1, which no acknowledgement equals,
    // asks for another message at the next resend.
    return m.ticks_ack < tick_limit(room, m) || m.told_inputs != inputs_ack(room, m) || m.told_hash != m.hash_ack ||
           m.told_resumed != room.resumed || m.told_disk != host_disk_ack(room, m);
}

// A watcher whose window is all out waits for its acknowledgement instead.
void send_all_ticks(Room& room, Outbox& out, std::int64_t now) {
    for (Member& m : room.members)
        if (m.session_acked && !m.ended && (is_player(m) || tick_limit(room, m) > m.sent_to))
            send_ticks(room, out, m, now);
}

void end_session(Room& room, Outbox& out, End end, std::int64_t now) {
    // The first end stands: a later cause, even one that would stop at once, is ignored.
    if (room.ending) return;
    room.ending = true;
    room.end = std::move(end);
    for (Member& m : room.members) {
        if (m.ended) continue;
        send(out, m.id, room.end);
        m.end_sent_ms = now;
    }
    // An end at tick 150 with 120 completed leaves the stage at Playing, and complete_ticks sets
    // Ended when tick 149 is in. An end at once, or one at a tick already reached, closes here.
    if (!room.end.at_tick || room.completed >= room.end.tick || !session_begun(room)) {
        room.stage = RoomStage::Ended;
        room.ended_ms = now;
    }
}

void end_at_once(Room& room, Outbox& out, std::string text, std::int64_t now) {
    end_session(room, out, End{std::move(text), false, 0}, now);
}

// Completes every tick whose inputs are all in, in order.
void complete_ticks(Room& room, Outbox& out, std::int64_t now) {
    if (room.stage != RoomStage::Playing) return;
    const std::int64_t before = room.completed;
    for (;;) {
        const std::int64_t t = room.completed;
        if (room.ending && room.end.at_tick && t >= room.end.tick) break;
        if (t >= room.limits.max_ticks) {
            end_session(room, out, End{"the session reached a day of play", true, t}, now);
            break;
        }
        // With seats declared up to 7, 5 and 9, ticks 0 to 4 complete and tick 5 waits for the
        // second seat. Seats that are gone hold nobody up. If all are gone the loop still stops,
        // as the host's leaving has set an end.
        bool blocked = false;
        for (const Seat& s : room.seats) blocked = blocked || (!s.gone && s.declared <= t);
        if (blocked) break;
        // Going through the seats in order gives the log its order by tick and then seat, which
        // Ticks needs. Each queue is sorted by tick, so the events of this one are at its front.
        for (Seat& s : room.seats) {
            auto first = s.pending.begin(), last = first;
            while (last != s.pending.end() && last->tick == t) {
                if (last->event.kind == EventKind::Pause) ++room.pauses;
                ++last;
            }
            room.log.insert(room.log.end(), first, last);
            room.log_bytes += static_cast<std::size_t>(last - first) * sizeof(SeatEvent);
            s.pending.erase(first, last);
        }
        ++room.completed;
    }
    if (room.ending && room.end.at_tick && room.completed >= room.end.tick) {
        room.stage = RoomStage::Ended;
        room.ended_ms = now;
    }
    if (room.completed > before) send_all_ticks(room, out, now);
    if (room.log_bytes > room.limits.max_log_bytes) end_at_once(room, out, "the room's log is full", now);
}

void remove_member(Room& room, ConnId id) {
    std::erase_if(room.members, [&](const Member& m) { return m.id == id; });
}

// A player's seat empties: in the lobby the others move up; in a session the
// seat drops at the first tick it has not declared, which no peer has reached.
void let_go(Room& room, Outbox& out, ConnId id, std::int64_t now) {
    Member* m = find_member(room, id);
    if (!m) return;
    const std::uint8_t seat = m->seat;
    remove_member(room, id);
    if (room.stage != RoomStage::Lobby && !session_begun(room)) return;
    if (seat == 0) {
        if (room.stage == RoomStage::Lobby) send_lobby(room, out, now);
        return;
    }
    if (room.stage == RoomStage::Lobby) {
        if (seat == 1) {
            end_at_once(room, out, "the host left", now);
            return;
        }
        // If seat 2 of four leaves, seats 3 and 4 become 2 and 3. room_admit counts on there being
        // no gaps when it gives out the next number.
        std::uint8_t next = 1;
        for (Member& other : room.members)
            if (is_player(other)) other.seat = next++;
        send_lobby(room, out, now);
        return;
    }
    Seat& s = room.seats[seat - 1];
    if (s.gone) return;
    s.gone = true;
    s.member = 0;
    s.gone_at = s.declared;
    // The end must be set before complete_ticks runs, which otherwise might find no seat to wait
    // for and no tick to stop at.
    if (seat == 1) {
        end_session(room, out, End{"the host left", true, s.gone_at}, now);
    } else if (room.stage == RoomStage::Playing && !(room.ending && (!room.end.at_tick || s.gone_at >= room.end.tick))) {
        // At its own declared tick the event comes after all that the seat has pending, so the
        // queue stays sorted. It is left out when the session ends before that tick is played.
        s.pending.push_back({s.gone_at, seat, Event{EventKind::Dropped, seat}});
    }
    // This seat may have been the one the others waited for. With its declared tick at 40 and the
    // others' at 44, ticks 40 to 43 complete now.
    complete_ticks(room, out, now);
}

// Destroys the member, so callers that hold a reference to it return false straight after and no
// longer touch it.
void cut_off(Room& room, Outbox& out, ConnId id, std::string why, std::int64_t now) {
    out.close.push_back({id, std::move(why)});
    let_go(room, out, id, now);
}

void start_session(Room& room, Outbox& out, const Start& start, std::int64_t now) {
    std::vector<std::uint32_t> round_trips;
    for (const Member& m : room.members) {
        // Members are in seat order, so the seat at index i is seat i + 1. A median of 0 means no
        // pong yet and is left out of the delay.
        if (!is_player(m)) continue;
        Seat seat;
        seat.member = m.id;
        seat.name = m.name;
        room.seats.push_back(std::move(seat));
        if (const std::uint32_t rtt = median_round_trip(m)) round_trips.push_back(rtt);
    }
    room.delay = choose_delay(round_trips);
    room.seed = start.seed;
    room.stage = RoomStage::Playing;
    for (Member& m : room.members) send_session(room, out, m, now);
}

void check_hash(Room& room, Outbox& out, Member& m, const TickHash& h, std::int64_t now) {
    // Tick 150 goes to slot 3. take_inputs has refused ticks not yet completed, so the vector
    // cannot outgrow the session.
    const auto index = static_cast<std::size_t>(h.tick / kHashEvery);
    if (room.hashes.size() <= index) {
        room.log_bytes += (index + 1 - room.hashes.size()) * sizeof(HashSlot);
        room.hashes.resize(index + 1);
    }
    HashSlot& slot = room.hashes[index];
    if (is_player(m)) {
        // The first player's hash becomes the reference, and a different one from a player ends
        // the session for all. `seats` has one bit for each seat heard: seats 1 and 3 give 2 | 8 =
        // 10. Zero means there is no reference yet.
        const bool differs = slot.seats != 0 && slot.value != h.value;
        if (slot.seats == 0) slot.value = h.value;
        slot.seats |= static_cast<std::uint8_t>(1u << m.seat);
        if (differs) end_at_once(room, out, "out of step at tick " + std::to_string(h.tick), now);
    } else if (slot.seats != 0 && slot.value != h.value && !m.ended) {
        m.ended = true;
        send(out, m.id, End{"out of step at tick " + std::to_string(h.tick), false, 0});
    }
}

bool take_inputs(Room& room, Outbox& out, Member& m, const Inputs& in, std::int64_t now) {
    // Kept apart from the member, which is gone after cut_off. The result is false when the sender
    // was cut off.
    const ConnId id = m.id;
    if (!session_begun(room)) {
        cut_off(room, out, id, "inputs before the session started", now);
        return false;
    }
    m.session_acked = true;
    if (in.ticks_ack > room.completed) {
        cut_off(room, out, id, "it acknowledges ticks it was never sent", now);
        return false;
    }
    m.ticks_ack = std::max(m.ticks_ack, in.ticks_ack);
    const DiskPosition disk{in.disk_ack, in.disk_ack_bytes};
    if (disk > disk_end(room.disk)) {
        cut_off(room, out, id, "it acknowledges disk answers it was never sent", now);
        return false;
    }
    disk_acknowledged(m.disk, disk, now);
    if (!is_player(m)) {
        if (in.declared != 0 || !in.ticks.empty()) {
            cut_off(room, out, id, "a watcher sent inputs", now);
            return false;
        }
    } else {
        Seat& s = room.seats[m.seat - 1];
        // With 100 ticks completed, a delay of 5 and a margin of 10, declaring up to 115 is
        // accepted and 116 is not. This also bounds the pending queue.
        if (in.declared > room.completed + room.delay + room.limits.reach_margin) {
            cut_off(room, out, id, "inputs for ticks out of reach", now);
            return false;
        }
        if (in.declared > s.declared && room.stage == RoomStage::Playing) {
            for (const TickEvents& t : in.ticks) {
                // Clients repeat ticks until they are acknowledged. If ticks below 40 are held and
                // a message brings 38 to 42, just 40 to 42 are added, so no event is queued twice.
                if (t.tick < s.declared) continue;
                for (const Event& e : t.events) s.pending.push_back({t.tick, m.seat, e});
            }
            s.declared = in.declared;
        } else {
            m.told_inputs = -1;  // a repeat: our acknowledgement may have been lost, say it again
        }
        // Pauses resume one by one, in order. When two players ask for the same one, the first
        // request raises the count and the second falls into the next branch, which has the count
        // told again.
        if (in.resume == room.resumed + 1 && in.resume <= room.pauses) {
            room.resumed = in.resume;
            send_all_ticks(room, out, now);
        } else if (in.resume != 0 && in.resume <= room.resumed) {
            m.told_resumed = -1;
        }
    }
    if (!is_player(m) && tick_limit(room, m) > m.sent_to) send_ticks(room, out, m, now);
    for (const TickHash& h : in.hashes) {
        if (h.tick < m.hash_ack) {
            m.told_hash = -1;
            continue;
        }
        if (h.tick >= room.completed) {
            cut_off(room, out, id, "a hash of a tick not yet played", now);
            return false;
        }
        check_hash(room, out, m, h, now);
        m.hash_ack = h.tick + 1;
    }
    send_disk(room, out, m, now);
    complete_ticks(room, out, now);
    return true;
}

bool take_disk(Room& room, Outbox& out, Member& m, const DiskChunk& chunk, std::int64_t now) {
    if (!is_host(m)) {
        cut_off(room, out, m.id, "only the host's disk answers", now);
        return false;
    }
    if (room.stage != RoomStage::Playing) return true;  // early or late: it comes again, or is not needed
    switch (disk_take(room.disk, room.disk_early, chunk, room.limits.max_disk_answers)) {
    case DiskTake::Bad: cut_off(room, out, m.id, "a disk answer that contradicts itself", now); return false;
    case DiskTake::Repeat: m.told_disk = {-1, -1}; return true;  // our acknowledgement may have been lost
    case DiskTake::Early: return true;
    case DiskTake::Taken: break;
    }
    room.log_bytes += chunk.bytes.size();
    for (Member& other : room.members) send_disk(room, out, other, now);
    // The host's save failed: nobody waited for its result, so the
    // session ends here, on every machine with the host's report.
    const DiskAnswer& last = room.disk.back();
    if (last.kind == 'W' && static_cast<std::int64_t>(last.bytes.size()) == last.total) {
        end_at_once(room, out, failed_save_text(last.bytes), now);
        return true;
    }
    if (room.log_bytes > room.limits.max_log_bytes) end_at_once(room, out, "the room's log is full", now);
    return true;
}

void take_pong(Member& m, const Pong& pong, std::int64_t now) {
    for (PingSent& p : m.pings) {
        if (p.at_ms < 0 || p.id != pong.id) continue;
        // At least 1, because 0 stands for no measurement, and at most 60000, because clients
        // refuse more in a Lobby.
        m.round_trips.push_back(static_cast<std::uint32_t>(std::clamp<std::int64_t>(now - p.at_ms, 1, 60000)));
        if (m.round_trips.size() > kRoundTripSamples) m.round_trips.erase(m.round_trips.begin());
        p.at_ms = -1;
    }
}

void ping(Member& m, Outbox& out, std::int64_t now) {
    PingSent& slot = m.pings[m.next_ping % std::size(m.pings)];
    slot = {m.next_ping++, now};
    send(out, m.id, Ping{slot.id});
    m.pinged_ms = now;
}

void notice_stalls(Room& room, Outbox& out, std::int64_t now) {
    std::vector<std::uint8_t> lacking;
    bool ahead = false;
    const bool at_end = room.ending && (!room.end.at_tick || room.completed >= room.end.tick);
    if (room.stage == RoomStage::Playing && !at_end) {
        for (std::size_t i = 0; i < room.seats.size(); ++i) {
            const Seat& s = room.seats[i];
            if (s.gone) continue;
            if (s.declared <= room.completed) lacking.push_back(static_cast<std::uint8_t>(i + 1));
            else ahead = true;
        }
    }
    // A stall needs someone who waits as well as someone waited for. With 80 completed and
    // declared ticks 80, 84 and 83, seat 1 is lacking; if all stood at 80, nothing would be shown.
    if (lacking.empty() || !ahead) {
        room.blocked_tick = -1;
        lacking.clear();
    } else if (room.blocked_tick != room.completed) {
        // The clock starts anew whenever another tick blocks, so slow but steady progress raises
        // no notice.
        room.blocked_tick = room.completed;
        room.blocked_ms = now;
    }
    if (room.blocked_tick < 0 || now - room.blocked_ms <= room.limits.stall_notice_ms) lacking.clear();
    const bool changed = lacking != room.stalled;
    room.stalled = lacking;
    for (Member& m : room.members) {
        if (!m.session_acked || m.ended) continue;
        if (changed || (!lacking.empty() && now - m.stalled_sent_ms >= kStalledRepeatMs)) {
            send(out, m.id, Stalled{lacking});
            m.stalled_sent_ms = now;
        }
    }
}

}  // namespace

int choose_delay(std::span<const std::uint32_t> round_trips_ms) {
    std::uint32_t largest = 0;
    for (const std::uint32_t rtt : round_trips_ms) largest = std::max(largest, rtt);
    // Rounds up to whole ticks of 10 ms and adds 2: 45 ms gives 5 + 2 = 7. No round trips give 2,
    // and 400 ms would give 42, cut to 30.
    const int ticks = static_cast<int>((largest + 9) / 10) + 2;
    return std::clamp(ticks, kMinDelay, kMaxDelay);
}

std::uint32_t median_round_trip(const Member& member) {
    if (member.round_trips.empty()) return 0;
    // Sorted in a copy, because take_pong relies on the arrival order to drop the oldest. With an
    // even number of samples the upper middle one is taken: 20 and 30 give 30.
    std::vector<std::uint32_t> sorted = member.round_trips;
    std::sort(sorted.begin(), sorted.end());
    return sorted[sorted.size() / 2];
}

bool room_has(const Room& room, ConnId id) {
    return std::any_of(room.members.begin(), room.members.end(), [&](const Member& m) { return m.id == id; });
}

void room_open(Room& room, std::string code, std::string game_version, const RoomLimits& limits,
               std::int64_t now_ms) {
    room = Room{};
    room.code = std::move(code);
    room.game_version = std::move(game_version);
    room.limits = limits;
    room.created_ms = now_ms;
}

// Returns an empty string on success and the reason for a refusal otherwise. Refusals all come
// before the first change to the room or the outbox.
std::string room_admit(Room& room, Outbox& out, ConnId id, const Hello& hello, std::int64_t now_ms) {
    if (hello.game_version != room.game_version)
        return "this room plays Strandor " + room.game_version + "; this is Strandor " + hello.game_version;
    if (room.stage == RoomStage::Ended && !session_begun(room)) return "this room has closed";
    Member m;
    m.id = id;
    m.name = hello.name;
    m.heard_ms = now_ms;
    m.pinged_ms = now_ms;
    if (hello.role == Role::Watch) {
        if (watcher_count(room) >= kMaxWatchers) return "this room has 16 watchers already";
    } else {
        if (hello.role == Role::Create && !room.members.empty()) return "this room exists already";
        if (room.stage != RoomStage::Lobby) return "this room's session has started (you can watch it)";
        if (player_count(room) >= kMaxPlayers) return "this room is full: it has 4 players";
        m.seat = static_cast<std::uint8_t>(player_count(room) + 1);
    }
    room.members.push_back(m);
    Member& in = room.members.back();
    send(out, id, Welcome{room.code, in.seat});
    ping(in, out, now_ms);
    if (room.stage == RoomStage::Lobby) send_lobby(room, out, now_ms);
    else send_session(room, out, in, now_ms);
    return {};
}

// Returns false when the sender was cut off. Messages from unknown and ended members are ignored,
// though an ended one still counts as heard.
bool room_receive(Room& room, Outbox& out, ConnId id, const ClientMessage& message, std::int64_t now_ms) {
    Member* m = find_member(room, id);
    if (!m) return true;
    m->heard_ms = now_ms;
    if (m->ended) return true;
    if (const auto* in = std::get_if<Inputs>(&message)) return take_inputs(room, out, *m, *in, now_ms);
    if (const auto* chunk = std::get_if<DiskChunk>(&message)) return take_disk(room, out, *m, *chunk, now_ms);
    if (const auto* pong = std::get_if<Pong>(&message)) {
        take_pong(*m, *pong, now_ms);
        return true;
    }
    if (const auto* start = std::get_if<Start>(&message)) {
        if (!is_host(*m)) {
            cut_off(room, out, id, "only the host starts the session", now_ms);
            return false;
        }
        if (room.stage == RoomStage::Lobby) start_session(room, out, *start, now_ms);
        return true;
    }
    if (std::holds_alternative<Hello>(message)) {
        // A repeat from a lossy link: say again what the first one got.
        send(out, id, Welcome{room.code, m->seat});
        if (session_begun(room) && !m->session_acked) send_session(room, out, *m, now_ms);
    }
    return true;
}

void room_leave(Room& room, Outbox& out, ConnId id, std::int64_t now_ms) { let_go(room, out, id, now_ms); }

void room_tick(Room& room, Outbox& out, std::int64_t now_ms) {
    const RoomLimits& l = room.limits;
    // Collected first, because cut_off removes members and would break the loop over them.
    // Watchers are not dropped for silence here.
    std::vector<ConnId> silent;
    for (Member& m : room.members) {
        const std::int64_t every = room.stage == RoomStage::Lobby ? l.lobby_ping_ms : l.session_ping_ms;
        if (now_ms - m.pinged_ms >= every && room.stage != RoomStage::Ended) ping(m, out, now_ms);
        if (is_player(m) && room.stage != RoomStage::Ended && now_ms - m.heard_ms > l.drop_after_ms)
            silent.push_back(m.id);
    }
    for (const ConnId id : silent) cut_off(room, out, id, "heard nothing for too long", now_ms);

    if (room.stage == RoomStage::Lobby) {
        if (now_ms - room.created_ms > l.lobby_expire_ms) end_at_once(room, out, "the room was never started", now_ms);
        else if (now_ms - room.lobby_sent_ms >= l.lobby_every_ms) send_lobby(room, out, now_ms);
        return;
    }
    if (!session_begun(room)) return;
    for (Member& m : room.members) {
        if (m.ended || now_ms - m.sent_ms < l.resend_ms) continue;
        if (!m.session_acked) send_session(room, out, m, now_ms);
        else if (ticks_due(room, m)) send_ticks(room, out, m, now_ms);
        send_disk(room, out, m, now_ms);
        // End again to whoever spoke since it was last told: the link may have lost it.
        if (room.ending && m.heard_ms > m.end_sent_ms && now_ms - m.end_sent_ms >= l.resend_ms) {
            send(out, m.id, room.end);
            m.end_sent_ms = now_ms;
        }
    }
    notice_stalls(room, out, now_ms);
}

// A room closed in its lobby can go at once. After a session it stays for a while, so that members
// can still get the last ticks and the End.
bool room_expired(const Room& room, std::int64_t now_ms) {
    if (room.stage != RoomStage::Ended) return false;
    if (!session_begun(room)) return true;
    return now_ms - room.ended_ms > room.limits.ended_keep_ms;
}

}  // namespace online
