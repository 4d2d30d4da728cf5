/*
 * Plays whole sessions in one thread on a virtual clock of 1 ms a step. sim_session_begin seeds
 * the network, the hub and the random presses; sim_session_start then opens a room, fills the
 * lobby and starts play. Each step serves the hub first, then lets every pumped machine exchange
 * messages and take the ticks that are due. A machine records the events it took, its presses and
 * its disk answers, and tests compare these between machines. Begin has to come first, and the
 * host has to be added before the others.
 */
#include "online/sim_session.h"

#include <stdexcept>

#include "platform/online/room_code.h"

using namespace online;

namespace {

// Takes each number as eight bytes, lowest first, so the result rests on values and their order,
// not on how the struct lies in memory.
std::uint64_t fnv(const std::vector<SeatEvent>& stream) {
    std::uint64_t h = 1469598103934665603ULL;
    auto mix = [&](std::uint64_t v) {
        for (int i = 0; i < 8; ++i) {
            h ^= (v >> (8 * i)) & 0xFF;
            h *= 1099511628211ULL;
        }
    };
    for (const SeatEvent& e : stream) {
        mix(static_cast<std::uint64_t>(e.tick));
        mix(e.seat);
        // Kind and value share one number: kind 1 with value 97 gives 1 * 256 + 97 = 353.
        mix(static_cast<std::uint64_t>(e.event.kind) << 8 | e.event.value);
    }
    return h;
}

// Every call draws a number, so one call more or less changes the random course of the rest of the
// run.
bool chance(SimSession& s, double p) { return std::uniform_real_distribution<double>(0, 1)(s.random) < p; }

Event random_event(SimSession& s) {
    if (chance(s, s.options.pause_share)) return {EventKind::Pause, 0};
    // Drawn as int and then cast, because the standard does not allow the distribution an 8-bit
    // type.
    const auto value = static_cast<std::uint8_t>(std::uniform_int_distribution<int>(1, 255)(s.random));
    return {chance(s, 0.2) ? EventKind::ScanKey : EventKind::Key, value};
}

bool disk_tick(const SimSession& s, std::int64_t tick, std::int64_t& k) {
    for (std::size_t i = 0; i < s.options.disk_ticks.size(); ++i)
        if (s.options.disk_ticks[i] == tick) {
            // Counted from 1, as operation 0 is the start's read: the second entry of `disk_ticks`
            // gives 2.
            k = static_cast<std::int64_t>(i) + 1;
            return true;
        }
    return false;
}

// The game's disk operation k: the host's comes from its disk; the others
// wait for the room's copy. False while it is not here.
bool disk_operation(SimMachine& m, std::int64_t k, std::int64_t now) {
    if (m.host) {
        const DiskAnswer a = sim_disk_answer(k);
        // Answer 0 has gone out with peer_start already.
        if (k > 0) peer_add_disk_answer(m.peer, a, now);
        m.answers.push_back(a);
        return true;
    }
    const DiskAnswer* a = peer_disk_answer(m.peer, k);
    if (!a) return false;
    m.answers.push_back(*a);
    return true;
}

// One millisecond of a machine's game. It returns early while a disk operation or a pause holds
// the game, so no tick is taken and no key pressed then. A tick that must wait only ends the tick
// loop, and keys can still be pressed.
void machine_step(SimSession& s, SimMachine& m) {
    Peer& p = m.peer;
    const std::int64_t now = s.now;
    if (!p.stalled.empty()) m.saw_stalled = true;
    if (p.stage != PeerStage::Session || m.ended) return;
    // An end without a tick stops the machine at once; one with a tick is left to peer_advance,
    // which answers Ended when that tick comes.
    if (p.ended && !p.end.at_tick) {
        m.ended = true;
        m.ended_ms = now;
        return;
    }
    // The game holds where it stands while a disk operation is unanswered
    // (the start's read first) or a pause is not resumed; game time then
    // goes on from where it held.
    if (m.disk_ops == 0) {
        m.disk_ops = 1;
        m.held_since = now;
    }
    // More operations begun than answers taken means one is open, and the count of answers is its
    // number.
    if (m.disk_ops > static_cast<std::int64_t>(m.answers.size())) {
        if (!disk_operation(m, static_cast<std::int64_t>(m.answers.size()), now)) return;
        // The first answer sets the zero of game time, later ones move it by the wait: held at
        // 5000 and answered at 5120, it moves on by 120 ms, so no burst of ticks follows.
        if (!m.started) m.start_ms = now;
        else m.start_ms += now - m.held_since;
        m.started = true;
    }
    if (p.resumed < m.pauses) {
        // Only on the first step of a hold, or `held_since` would move along with the clock.
        if (!m.held_by_pause) {
            m.held_by_pause = m.pauses;
            m.held_since = now;
        }
        // Any player may resume. At 0.02 a millisecond one machine alone takes some 50 ms on
        // average.
        if (!m.watcher && chance(s, 0.02)) peer_resume(p, p.resumed + 1, now);
        return;
    }
    if (m.held_by_pause) {
        m.start_ms += now - m.held_since;
        m.held_by_pause = 0;
    }
    const std::int64_t target = (now - m.start_ms) / 10;
    while (m.tick <= target) {
        const Advance a = peer_advance(p, m.tick, now);
        if (a == Advance::Ended) {
            m.ended = true;
            m.ended_ms = now;
            return;
        }
        if (a == Advance::Wait) break;
        const std::int64_t t = m.tick++;
        for (const SeatEvent& e : peer_tick_events(p, t)) {
            m.stream.push_back(e);
            if (e.event.kind == EventKind::Pause) ++m.pauses;
            if (e.event.kind == EventKind::Dropped) m.dropped_ms = now;
        }
        if (t == m.planted_from) m.planted_ms = now;
        if (t % kHashEvery == 0) {
            // The fault is in the hash alone: from that tick on its lowest bit is flipped, while
            // the stream stays right.
            const bool planted = m.planted_from >= 0 && t >= m.planted_from;
            peer_hash(p, t, fnv(m.stream) ^ (planted ? 1 : 0));
        }
        std::int64_t k = 0;
        if (disk_tick(s, t, k)) {
            m.disk_ops = k + 1;
            m.held_since = now;
            if (!disk_operation(m, k, now)) return;
        }
        if (p.resumed < m.pauses) return;  // held from the next step on
    }
    if (!m.watcher && !p.ended && chance(s, s.options.press_per_ms)) {
        const Event e = random_event(s);
        // Only a press that got a tick is recorded, under the tick it was stamped for; a negative
        // one means it was not taken.
        const std::int64_t tick = peer_press(p, e);
        if (tick >= 0) m.pressed.push_back({tick, e});
    }
}

}  // namespace

DiskAnswer sim_disk_answer(std::int64_t k) {
    switch (k % 4) {
    // The NUL is added apart, as digits right after \0 in a literal would join its octal escape.
    case 0: return {'R', 0, std::string(1, '\0') + "100,5,1,1,2,2\r\n3,3,3,3\r\n"};
    case 1: {
        // The largest read the game makes, cut there: many chunks.
        std::string bytes(1, '\2');
        // Seeded by k alone, so every call with the same k gives the same 262,144 bytes after the
        // first.
        std::uint64_t r = static_cast<std::uint64_t>(k);
        for (std::size_t i = 0; i < (std::size_t{256} << 10); ++i) bytes.push_back(static_cast<char>(next_random(r)));
        return {'R', 0, bytes};
    }
    case 2: return {'R', 0, std::string(1, '\0')};  // a file read empty
    default: return {'R', 0, std::string(1, '\1') + "File not found"};
    }
}

void sim_session_begin(SimSession& s, const SimSessionOptions& options) {
    s.options = options;
    sim_init(s.net, options.seed);
    hub_init(s.hub, options.limits, options.seed * 31 + 7);
    s.machines.clear();
    s.machines.reserve(32);  // references to machines stay good
    s.now = 1;
    s.random.seed(options.seed);
}

SimMachine& sim_session_add(SimSession& s, bool watcher) {
    // Growing the list would move the machines and leave the references held by callers dangling.
    if (s.machines.size() >= s.machines.capacity()) throw std::logic_error("more machines than reserved");
    SimMachine m;
    const bool first = s.machines.empty();
    m.host = !watcher && first;
    m.watcher = watcher;
    m.link = sim_connect(s.net, s.options.up, s.options.down);
    const Role role = watcher ? Role::Watch : m.host ? Role::Create : Role::Join;
    // The host needs its room by now, as the others join or watch with its code.
    const std::string code = m.host ? "" : s.machines.front().peer.code;
    peer_hello(m.peer, role, code, watcher ? "" : "P" + std::to_string(s.machines.size() + 1), "1.0.0", s.now);
    s.machines.push_back(std::move(m));
    return s.machines.back();
}

void sim_session_step(SimSession& s) {
    if (s.now % 10 == 0) hub_tick(s.hub, s.now);
    sim_serve(s.net, s.hub, s.now);
    for (SimMachine& m : s.machines) {
        if (!m.pumping) continue;
        peer_pump(m.peer, m.link, s.now);
        machine_step(s, m);
    }
    ++s.now;
}

void sim_session_start(SimSession& s) {
    SimMachine& host = sim_session_add(s, false);
    if (!sim_session_run(s, 3000, [&] { return host.peer.stage == PeerStage::Lobby; }))
        throw std::runtime_error("the host got no room");
    for (int i = 1; i < s.options.players; ++i) sim_session_add(s, false);
    SimMachine& h = s.machines.front();
    const bool full = sim_session_run(s, 10000, [&] {
        if (static_cast<int>(h.peer.lobby.seats.size()) != s.options.players) return false;
        // Zero counts as not measured yet, and play does not start before each seat has a round
        // trip.
        for (const LobbySeat& seat : h.peer.lobby.seats)
            if (seat.round_trip_ms == 0) return false;
        return s.now > 1500;
    });
    if (!full) throw std::runtime_error("the lobby did not fill");
    peer_start(h.peer, 0.25, sim_disk_answer(0), s.now);
    const bool begun = sim_session_run(s, 10000, [&] {
        for (const SimMachine& m : s.machines)
            if (!m.started) return false;
        return true;
    });
    if (!begun) throw std::runtime_error("the session did not begin everywhere");
}

std::string sim_session_describe(const SimSession& s) {
    std::string text = "at " + std::to_string(s.now) + " ms:";
    for (std::size_t i = 0; i < s.machines.size(); ++i) {
        const SimMachine& m = s.machines[i];
        const Peer& p = m.peer;
        // In the pairs, "disk" is the answers the peer holds against those the game took, "pauses"
        // those taken against those resumed.
        text += "\n  machine " + std::to_string(i + 1) + ": stage " + std::to_string(static_cast<int>(p.stage)) +
                " tick " + std::to_string(m.tick) + " held " + std::to_string(p.held) + " declared " +
                std::to_string(p.declared) + " acked " + std::to_string(p.inputs_acked) + " disk " +
                std::to_string(p.disk.size()) + "/" + std::to_string(m.answers.size()) + " ops " +
                std::to_string(m.disk_ops) + " pauses " + std::to_string(m.pauses) + "/" + std::to_string(p.resumed) +
                (m.ended ? " ended: " + p.end.text : "") + (p.stage == PeerStage::Refused ? " refused: " + p.refusal : "");
    }
    return text;
}

namespace online {
// GoogleTest finds a printer through the namespace of its argument, so these two stand in
// `online`. The names follow the order of EventKind, and a kind past the list prints as "?".
void PrintTo(const Event& e, std::ostream* os) {
    static const char* const kNames[] = {"key", "scan", "pause", "skip-intro", "dropped"};
    const auto kind = static_cast<std::size_t>(e.kind);
    *os << (kind < std::size(kNames) ? kNames[kind] : "?") << " " << int{e.value};
}
void PrintTo(const SeatEvent& e, std::ostream* os) {
    *os << "tick " << e.tick << " seat " << int{e.seat} << " ";
    PrintTo(e.event, os);
}
}  // namespace online

void PrintTo(const Pressed& p, std::ostream* os) {
    *os << "tick " << p.tick << " ";
    online::PrintTo(p.event, os);
}
