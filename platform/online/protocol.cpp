/*
 * Turns the online messages into bytes and back. Encoding visits the variant and calls the
 * matching write overload, which appends a kind byte and then the fields to a Writer. Decoding
 * checks the size, takes the kind byte, and lets read_as run the matching read overload on a
 * Reader, which walks the bytes once and keeps the first problem it meets. A write and its read
 * must handle the same fields in the same order, since nothing in the bytes names them. Limits,
 * order and ranges are checked on reading; writing takes its values as given.
 */
#include "platform/online/protocol.h"

#include <cmath>
#include <cstring>
#include <type_traits>

namespace online {

namespace {

// The first byte of a message, which picks the read overload. A disk piece has two letters, one
// per direction, because both sides send the same struct. These letters are separate from
// DiskChunk's own kind field, whose 'R' and 'W' come later in the message and would mean Refused
// and Welcome here.
enum Kind : std::uint8_t {
    kHello = 'h', kStart = 's', kInputs = 'i', kClientDisk = 'd', kPong = 'p',
    kRefused = 'R', kWelcome = 'W', kLobby = 'L', kSession = 'S', kTicks = 'T', kRoomDisk = 'D',
    kStalled = 'X', kPing = 'P', kEnd = 'E',
};

// ---- writing ---------------------------------------------------------------

struct Writer {
    std::string out;

    // Seven bits go out at a time, lowest first, and the top bit says that more follow. 300
    // becomes 0xAC 0x02: the low seven bits are 0x2C, marked with 0x80, and 2 is left. The loop
    // tests at its end so that zero still takes one byte.
    void number(std::uint64_t v) {
        do {
            const auto low = static_cast<std::uint8_t>(v & 0x7F);
            v >>= 7;
            out.push_back(static_cast<char>(v ? low | 0x80 : low));
        } while (v);
    }
    void tick(std::int64_t v) { number(static_cast<std::uint64_t>(v)); }
    void byte(std::uint8_t v) { out.push_back(static_cast<char>(v)); }
    void fixed64(std::uint64_t v) {
        for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    }
    void real(double v) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        fixed64(bits);
    }
    void text(std::string_view t) {
        number(t.size());
        out += t;
    }
    // A value byte follows just for the three kinds that use one. Reader::event makes the same
    // choice from the kind, so a new kind with a value has to be added in both places.
    void event(const Event& e) {
        byte(static_cast<std::uint8_t>(e.kind));
        if (e.kind == EventKind::Key || e.kind == EventKind::ScanKey || e.kind == EventKind::Dropped) byte(e.value);
    }
};

void write(Writer& w, const Hello& m) {
    w.byte(kHello);
    w.number(m.protocol);
    w.text(m.game_version);
    w.byte(static_cast<std::uint8_t>(m.role));
    w.text(m.code);
    w.text(m.name);
}
void write(Writer& w, const Start& m) {
    w.byte(kStart);
    w.real(m.seed);
}
void write(Writer& w, const Inputs& m) {
    w.byte(kInputs);
    w.tick(m.ticks_ack);
    w.tick(m.disk_ack);
    w.tick(m.disk_ack_bytes);
    w.tick(m.declared);
    w.tick(m.resume);
    w.number(m.hashes.size());
    for (const TickHash& h : m.hashes) {
        w.tick(h.tick);
        w.fixed64(h.value);
    }
    w.number(m.ticks.size());
    for (const TickEvents& t : m.ticks) {
        w.tick(t.tick);
        w.number(t.events.size());
        for (const Event& e : t.events) w.event(e);
    }
}
void write_disk(Writer& w, const DiskChunk& m, std::uint8_t kind) {
    w.byte(kind);
    w.tick(m.index);
    w.byte(m.kind);
    w.tick(m.total);
    w.tick(m.offset);
    w.text(m.bytes);
}
void write(Writer& w, const Pong& m) {
    w.byte(kPong);
    w.number(m.id);
}
void write(Writer& w, const Refused& m) {
    w.byte(kRefused);
    w.text(m.text);
}
void write(Writer& w, const Welcome& m) {
    w.byte(kWelcome);
    w.text(m.code);
    w.byte(m.seat);
}
void write(Writer& w, const Lobby& m) {
    w.byte(kLobby);
    w.number(m.seats.size());
    for (const LobbySeat& s : m.seats) {
        w.byte(s.seat);
        w.text(s.name);
        w.number(s.round_trip_ms);
    }
    w.byte(m.watchers);
}
void write(Writer& w, const Session& m) {
    w.byte(kSession);
    w.real(m.seed);
    w.byte(m.delay);
    w.byte(m.seat);
    w.number(m.seats.size());
    for (const SessionSeat& s : m.seats) {
        w.byte(s.seat);
        w.text(s.name);
    }
}
// Events go in groups of one tick: the tick after `first`, then its events.
void write(Writer& w, const Ticks& m) {
    w.byte(kTicks);
    w.tick(m.inputs_ack);
    w.tick(m.disk_ack);
    w.tick(m.disk_ack_bytes);
    w.tick(m.hash_ack);
    w.tick(m.resumed);
    w.tick(m.first);
    w.tick(m.count);
    // The number of groups is written ahead of them, so a first pass counts where the tick
    // changes. Events must already be sorted by tick: a tick that came back later would open a
    // second group, and the reader refuses offsets that do not rise.
    std::size_t groups = 0;
    for (std::size_t i = 0; i < m.events.size(); ++i)
        if (i == 0 || m.events[i].tick != m.events[i - 1].tick) ++groups;
    w.number(groups);
    for (std::size_t i = 0; i < m.events.size();) {
        std::size_t j = i;
        while (j < m.events.size() && m.events[j].tick == m.events[i].tick) ++j;
        // With first 100 and events at ticks 103, 103 and 107, two groups go out: offset 3 with
        // two events, then offset 7 with one. Ticks without events take no bytes here and are
        // covered by count.
        w.tick(m.events[i].tick - m.first);
        w.number(j - i);
        for (; i < j; ++i) {
            w.byte(m.events[i].seat);
            w.event(m.events[i].event);
        }
    }
}
void write(Writer& w, const Stalled& m) {
    w.byte(kStalled);
    w.number(m.seats.size());
    for (const std::uint8_t s : m.seats) w.byte(s);
}
void write(Writer& w, const Ping& m) {
    w.byte(kPing);
    w.number(m.id);
}
void write(Writer& w, const End& m) {
    w.byte(kEnd);
    w.text(m.text);
    w.byte(m.at_tick ? 1 : 0);
    if (m.at_tick) w.tick(m.tick);
}

// ---- reading ---------------------------------------------------------------

struct Reader {
    // Views the caller's buffer without owning it, so the buffer has to outlive the Reader. `at`
    // never passes the end, which lets the readers below subtract it from the size without
    // wrapping.
    std::string_view bytes;
    std::size_t at = 0;
    const char* problem = nullptr;

    // Keeps the first text and returns false, so checks can be chained with && and ||. An outer,
    // more general text, such as the one for a whole seat, shows up just when no inner check has
    // given a more exact one.
    bool fail(const char* what) {
        if (!problem) problem = what;
        return false;
    }
    // Canonical LEB128 only, as in the replay file.
    bool number(std::uint64_t& v, const char* what) {
        v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            if (at >= bytes.size()) return fail(what);
            const auto b = static_cast<std::uint8_t>(bytes[at++]);
            const std::uint64_t low = b & 0x7F;
            // Nine bytes carry 63 bits, so the tenth may add a single bit; more would overflow 64.
            if (shift == 63 && low > 1) return fail(what);
            v |= low << shift;
            // A last byte of zero after others adds nothing, so 0x80 0x00 is refused as a second
            // way to write zero. A single zero byte is the number zero itself.
            if (!(b & 0x80)) return (b != 0 || shift == 0) || fail(what);
        }
        return fail(what);
    }
    bool bounded(std::uint64_t& v, std::uint64_t most, const char* what) {
        return number(v, what) && (v <= most || fail(what));
    }
    // The limit of 8640000 also applies to the counts and byte positions read this way. It keeps
    // them far below the signed range, so adding two of them cannot overflow. `v` is left alone on
    // failure.
    bool tick(std::int64_t& v, const char* what) {
        std::uint64_t u = 0;
        if (!bounded(u, static_cast<std::uint64_t>(kMaxTicks), what)) return false;
        v = static_cast<std::int64_t>(u);
        return true;
    }
    bool byte(std::uint8_t& v, const char* what) {
        if (at >= bytes.size()) return fail(what);
        v = static_cast<std::uint8_t>(bytes[at++]);
        return true;
    }
    bool fixed64(std::uint64_t& v, const char* what) {
        if (bytes.size() - at < 8) return fail(what);
        v = 0;
        for (int i = 0; i < 8; ++i) v |= std::uint64_t{static_cast<std::uint8_t>(bytes[at++])} << (8 * i);
        return true;
    }
    bool real(double& v, const char* what) {
        std::uint64_t bits = 0;
        if (!fixed64(bits, what)) return false;
        std::memcpy(&v, &bits, sizeof v);
        return std::isfinite(v) || fail(what);
    }
    // The length is checked against the limit first and then against the bytes that are left, so a
    // false length neither reads past the end nor sets aside memory. The text is copied out of the
    // buffer.
    bool text(std::string& t, std::size_t most, const char* what) {
        std::uint64_t n = 0;
        if (!bounded(n, most, what)) return false;
        if (bytes.size() - at < n) return fail(what);
        t.assign(bytes.substr(at, n));
        at += n;
        return true;
    }
    // Dropped counts just when it comes from the room, and its value has to be a seat. A zero Key
    // is refused, while a zero scan code is fine. Kinds outside the enum match no case and reach
    // the last fail. `value` is cleared first, so kinds without one compare equal after a round
    // trip.
    bool event(Event& e, bool from_room, const char* what) {
        std::uint8_t kind = 0;
        if (!byte(kind, what)) return false;
        e.kind = static_cast<EventKind>(kind);
        e.value = 0;
        switch (e.kind) {
        case EventKind::Key: return (byte(e.value, what) && e.value != 0) || fail(what);
        case EventKind::ScanKey: return byte(e.value, what);
        case EventKind::Pause: case EventKind::SkipIntro: return true;
        case EventKind::Dropped:
            return (from_room && byte(e.value, what) && e.value >= 1 && e.value <= kMaxPlayers) || fail(what);
        }
        return fail(what);
    }
    bool seat(std::uint8_t& s, int least, const char* what) {
        return (byte(s, what) && s >= least && s <= kMaxPlayers) || fail(what);
    }
    bool done() { return at == bytes.size() || fail("it goes on beyond its last field"); }
};

// A true result does not mean that all fields are filled: for another protocol version the rest
// keep their defaults, and left-over bytes pass. The caller has to look at protocol before it uses
// anything else.
bool read(Reader& r, Hello& m) {
    std::uint8_t role = 0;
    if (!r.number(m.protocol, "its protocol version is not a number")) return false;
    // Nothing after the version is read from another protocol: its layout may differ.
    if (m.protocol != kProtocolVersion) return true;
    if (!r.text(m.game_version, kMaxVersionBytes, "its game version is too long") ||
        m.game_version.empty() || !printable_ascii(m.game_version))
        return r.fail("its game version is not one line of text");
    if (!r.byte(role, "it has no role") || role > static_cast<std::uint8_t>(Role::Watch))
        return r.fail("its role is neither create, join nor watch");
    m.role = static_cast<Role>(role);
    if (!r.text(m.code, kCodeBytes, "its room code is too long")) return false;
    if ((m.role == Role::Create) != m.code.empty()) return r.fail("its room code does not fit its role");
    if (!r.text(m.name, kMaxNameBytes, "its name is longer than 16 letters") || !printable_ascii(m.name))
        return r.fail("its name is not printable");
    if (m.role != Role::Watch && m.name.empty()) return r.fail("a player needs a name");
    return r.done();
}

bool read(Reader& r, Start& m) { return r.real(m.seed, "its seed is not a finite number") && r.done(); }

bool read(Reader& r, Inputs& m) {
    std::uint64_t count = 0;
    if (!r.tick(m.ticks_ack, "its tick acknowledgement is not a tick") ||
        !r.tick(m.disk_ack, "its disk acknowledgement is not a number") ||
        !r.tick(m.disk_ack_bytes, "its disk acknowledgement is not a number") ||
        !r.tick(m.declared, "its declared tick is not a tick") ||
        !r.tick(m.resume, "its resume is not a number"))
        return false;
    // The count is bounded before the resize, so a few bytes cannot ask for a huge vector.
    if (!r.bounded(count, 64, "it holds too many hashes")) return false;
    m.hashes.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        TickHash& h = m.hashes[i];
        if (!r.tick(h.tick, "a hash's tick is not a tick") || !r.fixed64(h.value, "a hash is cut off")) return false;
        // With a hash every 50 ticks, 150 passes and 151 does not. The room divides by the same
        // step to find its slot, so a tick in between would land in another tick's slot.
        if (h.tick % kHashEvery != 0) return r.fail("a hash is not at a hash tick");
        if (i > 0 && h.tick <= m.hashes[i - 1].tick) return r.fail("its hashes are not in order");
    }
    // This bound is far larger than a message can hold, so the vector grows tick by tick instead
    // of being resized to the count; a false count runs out of bytes first.
    if (!r.bounded(count, kMaxTicks, "it holds too many ticks")) return false;
    m.ticks.clear();
    for (std::size_t i = 0; i < count; ++i) {
        TickEvents t;
        std::uint64_t events = 0;
        if (!r.tick(t.tick, "a tick of its events is not a tick")) return false;
        if (i > 0 && t.tick <= m.ticks.back().tick) return r.fail("its ticks are not in order");
        if (t.tick >= m.declared) return r.fail("it has events for a tick it has not declared");
        if (!r.number(events, "a tick's event count is not a number") || events < 1 ||
            events > kMaxEventsPerTick)
            return r.fail("a tick has no events or more than 8");
        t.events.resize(events);
        for (Event& e : t.events)
            if (!r.event(e, false, "an event is not one a player can make")) return false;
        m.ticks.push_back(std::move(t));
    }
    return r.done();
}

bool read(Reader& r, DiskChunk& m) {
    if (!r.tick(m.index, "its answer number is not a number") || !r.byte(m.kind, "it has no kind") ||
        (m.kind != 'R' && m.kind != 'W'))
        return r.fail("its kind is neither a read nor a save");
    std::uint64_t total = 0, offset = 0;
    // Zero is refused before the next check takes one from the total, which would wrap otherwise.
    if (!r.bounded(total, kMaxDiskAnswerBytes, "its answer is larger than 256 KiB") || total == 0)
        return r.fail("its answer is empty or larger than 256 KiB");
    if (!r.bounded(offset, total - 1, "its offset lies beyond its answer")) return false;
    m.total = static_cast<std::int64_t>(total);
    m.offset = static_cast<std::int64_t>(offset);
    // An answer of 20000 bytes can come as 8000, 8000 and 4000 at offsets 0, 8000 and 16000; at
    // the last, 4000 is the most that fits. A full piece and its few header bytes stay below the
    // 8192 of a message.
    if (!r.text(m.bytes, kDiskChunkBytes, "its piece is larger than a chunk") || m.bytes.empty() ||
        m.bytes.size() > total - offset)
        return r.fail("its piece is empty or runs beyond its answer");
    return r.done();
}

bool read(Reader& r, Pong& m) { return r.number(m.id, "its id is not a number") && r.done(); }

bool read_line(Reader& r, std::string& text, const char* what) {
    return (r.text(text, kMaxTextBytes, what) && printable_ascii(text)) || r.fail(what);
}

bool read(Reader& r, Refused& m) { return read_line(r, m.text, "its text is not one line") && r.done(); }

bool read(Reader& r, Welcome& m) {
    if (!r.text(m.code, kCodeBytes, "its code is too long") || m.code.size() != kCodeBytes)
        return r.fail("its code is not 6 letters");
    return r.seat(m.seat, 0, "its seat is not 0 to 4") && r.done();
}

bool read(Reader& r, Lobby& m) {
    std::uint64_t count = 0;
    if (!r.bounded(count, kMaxPlayers, "it has more than 4 seats")) return false;
    m.seats.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        LobbySeat& s = m.seats[i];
        std::uint64_t rtt = 0;
        if (!r.seat(s.seat, 1, "a seat is not 1 to 4") ||
            !r.text(s.name, kMaxNameBytes, "a name is too long") || !printable_ascii(s.name) ||
            !r.bounded(rtt, 60000, "a round trip is not a number of milliseconds"))
            return r.fail("a seat is not well formed");
        if (i > 0 && s.seat <= m.seats[i - 1].seat) return r.fail("its seats are not in order");
        s.round_trip_ms = static_cast<std::uint32_t>(rtt);
    }
    return (r.byte(m.watchers, "it has no watcher count") && m.watchers <= kMaxWatchers && r.done()) ||
           r.fail("its watcher count is too large");
}

bool read(Reader& r, Session& m) {
    std::uint64_t count = 0;
    if (!r.real(m.seed, "its seed is not a finite number")) return false;
    if (!r.byte(m.delay, "it has no delay") || m.delay < kMinDelay || m.delay > kMaxDelay)
        return r.fail("its delay is not 2 to 30 ticks");
    if (!r.seat(m.seat, 0, "its seat is not 0 to 4")) return false;
    if (!r.bounded(count, kMaxPlayers, "it has more than 4 seats") || count == 0)
        return r.fail("it has no seats or more than 4");
    m.seats.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        SessionSeat& s = m.seats[i];
        if (!r.seat(s.seat, 1, "a seat is not 1 to 4") || !r.text(s.name, kMaxNameBytes, "a name is too long") ||
            !printable_ascii(s.name))
            return r.fail("a seat is not well formed");
        if (i > 0 && s.seat <= m.seats[i - 1].seat) return r.fail("its seats are not in order");
    }
    return r.done();
}

bool read(Reader& r, Ticks& m) {
    std::uint64_t groups = 0;
    if (!r.tick(m.inputs_ack, "its inputs acknowledgement is not a tick") ||
        !r.tick(m.disk_ack, "its disk acknowledgement is not a number") ||
        !r.tick(m.disk_ack_bytes, "its disk acknowledgement is not a number") ||
        !r.tick(m.hash_ack, "its hash acknowledgement is not a tick") ||
        !r.tick(m.resumed, "its resumed count is not a number") || !r.tick(m.first, "its first tick is not a tick") ||
        !r.tick(m.count, "its tick count is not a number"))
        return false;
    // Both were bounded by tick, so the sum cannot overflow. Reaching the limit exactly is
    // allowed.
    if (m.first + m.count > kMaxTicks) return r.fail("its ticks run beyond a day");
    // Each group is one tick with events, so there cannot be more groups than ticks. A count of
    // zero leaves no groups, and the message then carries acknowledgements alone.
    if (!r.bounded(groups, static_cast<std::uint64_t>(m.count), "it has more groups than ticks")) return false;
    m.events.clear();
    std::int64_t previous = -1;
    for (std::uint64_t g = 0; g < groups; ++g) {
        std::int64_t offset = 0;
        std::uint64_t count = 0;
        if (!r.tick(offset, "a group's tick is not a tick") || offset >= m.count || offset <= previous)
            return r.fail("a group's tick is outside its range or out of order");
        previous = offset;
        // Eight events for each of four seats and one Dropped apiece make 36 at most.
        if (!r.number(count, "a group's count is not a number") || count < 1 ||
            count > kMaxPlayers * (kMaxEventsPerTick + 1))
            return r.fail("a group has no events or too many");
        for (std::uint64_t i = 0; i < count; ++i) {
            SeatEvent e;
            e.tick = m.first + offset;
            if (!r.seat(e.seat, 1, "an event's seat is not 1 to 4") ||
                !r.event(e.event, true, "an event is not one the room relays"))
                return false;
            // Equal seats are fine, as one seat may have several events in a tick. Once i is above
            // 0, the last event stored belongs to this same group.
            if (i > 0 && e.seat < m.events.back().seat) return r.fail("a tick's events are not in seat order");
            m.events.push_back(e);
        }
    }
    return r.done();
}

bool read(Reader& r, Stalled& m) {
    std::uint64_t count = 0;
    if (!r.bounded(count, kMaxPlayers, "it has more than 4 seats")) return false;
    m.seats.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        if (!r.seat(m.seats[i], 1, "a seat is not 1 to 4")) return false;
        if (i > 0 && m.seats[i] <= m.seats[i - 1]) return r.fail("its seats are not in order");
    }
    return r.done();
}

bool read(Reader& r, Ping& m) { return r.number(m.id, "its id is not a number") && r.done(); }

bool read(Reader& r, End& m) {
    std::uint8_t at = 0;
    if (!read_line(r, m.text, "its reason is not one line")) return false;
    if (!r.byte(at, "it does not say when") || at > 1) return r.fail("its 'when' is neither at once nor at a tick");
    m.at_tick = at == 1;
    m.tick = 0;
    if (m.at_tick && !r.tick(m.tick, "its tick is not a tick")) return false;
    return r.done();
}

bool finish(const Reader& r, bool ok, std::string& why) {
    if (!ok) why = r.problem ? r.problem : "it is not well formed";
    return ok;
}

bool too_large(std::string_view bytes, std::string& why) {
    if (bytes.size() <= kMaxMessageBytes) return false;
    why = "it is larger than 8 KiB";
    return true;
}

}  // namespace

// Works with signed and unsigned char alike: bytes from 128 up are either negative or above 126.
// An empty text passes, so callers that need at least one letter check for that themselves.
bool printable_ascii(std::string_view text) {
    for (const char c : text)
        if (c < 32 || c > 126) return false;
    return true;
}

// Each type but DiskChunk has its own write overload, chosen by the visited type. DiskChunk has
// none and must go through write_disk, with 'd' here and 'D' in the other overload. Writer's
// string is a member, which a plain return would copy, hence the move.
std::string encode(const ClientMessage& message) {
    Writer w;
    std::visit(
        [&](const auto& m) {
            if constexpr (std::is_same_v<std::decay_t<decltype(m)>, DiskChunk>) write_disk(w, m, kClientDisk);
            else write(w, m);
        },
        message);
    return std::move(w.out);
}

std::string encode(const RoomMessage& message) {
    Writer w;
    std::visit(
        [&](const auto& m) {
            if constexpr (std::is_same_v<std::decay_t<decltype(m)>, DiskChunk>) write_disk(w, m, kRoomDisk);
            else write(w, m);
        },
        message);
    return std::move(w.out);
}

// Reads into a fresh M and moves it into the variant on success alone, so a refused message leaves
// the caller's value as it was.
template <class M, class Variant>
static bool read_as(Reader& r, Variant& message) {
    M m;
    const bool ok = read(r, m);
    if (ok) message = std::move(m);
    return ok;
}

// Size, kind byte and fields are checked in that order, and the first failure sets `why`. Room
// kinds match no case here and end in the default, which leaves ok false.
bool decode_client(std::string_view bytes, ClientMessage& message, std::string& why) {
    if (too_large(bytes, why)) return false;
    Reader r{bytes};
    std::uint8_t kind = 0;
    if (!r.byte(kind, "it is empty")) return finish(r, false, why);
    bool ok = false;
    switch (kind) {
    case kHello: ok = read_as<Hello>(r, message); break;
    case kStart: ok = read_as<Start>(r, message); break;
    case kInputs: ok = read_as<Inputs>(r, message); break;
    case kClientDisk: ok = read_as<DiskChunk>(r, message); break;
    case kPong: ok = read_as<Pong>(r, message); break;
    default: r.fail("its kind is not one a client sends");
    }
    return finish(r, ok, why);
}

bool decode_room(std::string_view bytes, RoomMessage& message, std::string& why) {
    if (too_large(bytes, why)) return false;
    Reader r{bytes};
    std::uint8_t kind = 0;
    if (!r.byte(kind, "it is empty")) return finish(r, false, why);
    bool ok = false;
    switch (kind) {
    case kRefused: ok = read_as<Refused>(r, message); break;
    case kWelcome: ok = read_as<Welcome>(r, message); break;
    case kLobby: ok = read_as<Lobby>(r, message); break;
    case kSession: ok = read_as<Session>(r, message); break;
    case kTicks: ok = read_as<Ticks>(r, message); break;
    case kRoomDisk: ok = read_as<DiskChunk>(r, message); break;
    case kStalled: ok = read_as<Stalled>(r, message); break;
    case kPing: ok = read_as<Ping>(r, message); break;
    case kEnd: ok = read_as<End>(r, message); break;
    default: r.fail("its kind is not one the room sends");
    }
    return finish(r, ok, why);
}

}  // namespace online
