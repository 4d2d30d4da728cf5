/*
 * Turns replay records into framed bytes and back, and checks a whole file before it is played.
 * encode_record builds the payload for a kind first, then wraps it in kind byte, length and
 * checksum. decode_record goes the other way: it proves the frame whole and its checksum right
 * before decode_payload looks at a single field. Reader is the cursor both steps share, and the
 * first problem it notes becomes part of the message in ReplayError. check_replay runs the same
 * decoder over every record in turn and adds the rules that span records: one header, nothing
 * after the end, polls and times that never go back.
 */
#include "platform/replay/format.h"

#include <bit>
#include <cstdio>

#include "platform/screen/png_writer.h"

namespace {

// Writer and reader must hand in the same range of bytes, from the kind byte to the end of the
// payload.
std::uint32_t checksum(std::string_view bytes) {
    return crc32(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

// ---- Writing ---------------------------------------------------------------

void put_number(std::string& out, std::uint64_t v) {
    // The test comes last so that zero still writes one byte. 300 gives low bits 0x2C with 2 left
    // over, so 0xAC goes out, then 0x02.
    do {
        const auto low = static_cast<std::uint8_t>(v & 0x7F);
        v >>= 7;
        // v is already shifted here, so the high bit is set exactly when another byte follows.
        out.push_back(static_cast<char>(v ? low | 0x80 : low));
    } while (v);
}

// Folds the sign into the lowest bit, so 0, -1, 1, -2 become 0, 1, 2, 3 and small negative numbers
// stay short. v >> 63 is all ones for a negative v and flips the shifted bits; the left shift is
// done unsigned to keep clear of signed overflow.
std::uint64_t zigzag(std::int64_t v) {
    return (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63);
}

void put_signed(std::string& out, std::int64_t v) { put_number(out, zigzag(v)); }

// Lowest byte first, whatever the machine's own order; bits of v above the given width are
// dropped.
void put_fixed(std::string& out, std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// The order of fields must stay in step with decode_payload. A text goes last and carries no
// length of its own: it runs to the end of the payload, which the frame's length fixes.
std::string encode_payload(const ReplayRecord& r) {
    std::string p;
    if (r.kind == RecordKind::Header) {
        put_number(p, r.format_version);
        p += r.game_version;
        return p;
    }
    put_number(p, r.poll);
    switch (r.kind) {
    // The bits of the double are stored rather than its digits, so the seed comes back exactly.
    case RecordKind::Seed: put_fixed(p, std::bit_cast<std::uint64_t>(r.seed), 8); break;
    case RecordKind::SettingsRead:
        // A failed read wins over a cut one: 1 means not read, 2 read in part, 0 read whole.
        p.push_back(!r.read_ok ? 1 : r.read_cut ? 2 : 0);
        p += r.text;
        break;
    case RecordKind::SettingsSaved:
        p.push_back(static_cast<char>(r.save));
        p += r.text;
        break;
    case RecordKind::Key: p += r.text; break;
    case RecordKind::Computer: put_number(p, static_cast<std::uint64_t>(r.cycle)); break;
    case RecordKind::Checkpoint:
        put_number(p, static_cast<std::uint64_t>(r.time));
        put_signed(p, r.round);
        // Scores may be negative: -5 is zigzagged to 9 and takes one byte, where a plain cast to
        // unsigned would take ten.
        for (const std::int64_t score : r.scores) put_signed(p, score);
        put_fixed(p, r.hash, 8);
        put_fixed(p, r.history, 8);
        break;
    case RecordKind::End:
        put_number(p, static_cast<std::uint64_t>(r.time));
        p.push_back(static_cast<char>(r.reason));
        put_signed(p, r.status);
        put_fixed(p, r.hash, 8);
        put_fixed(p, r.history, 8);
        break;
    default: break;
    }
    return p;
}

// ---- Reading ---------------------------------------------------------------

struct Reader {
    std::string_view bytes;
    // Must not pass bytes.size(): left() subtracts unsigned and would wrap to a huge count.
    std::size_t at = 0;
    const char* problem = nullptr;  // the first thing found wrong

    // Returns false so that a check can report and leave in one statement. Only the pointer is
    // kept, so the message has to outlive the reader, as a literal does.
    bool fail(const char* what) {
        if (!problem) problem = what;
        return false;
    }
    std::size_t left() const { return bytes.size() - at; }

    // Canonical LEB128 only: a number has exactly one spelling, so a file
    // that reads also writes back byte for byte.
    bool number(std::uint64_t& v, const char* what) {
        v = 0;
        // Shifts 0 to 63 in steps of 7 allow ten bytes, enough for 64 bits.
        for (int shift = 0; shift < 64; shift += 7) {
            if (at >= bytes.size()) return fail(what);
            const auto b = static_cast<std::uint8_t>(bytes[at++]);
            const std::uint64_t low = b & 0x7F;
            // Nine bytes have filled 63 bits, so the tenth has room for one; anything larger would
            // be lost in the shift.
            if (shift == 63 && low > 1) return fail(what);
            v |= low << shift;
            // A last byte of zero after others adds nothing: 0x80 0x00 would be a second spelling
            // of 0 and is refused, while 0x00 alone is accepted.
            if (!(b & 0x80)) return (b != 0 || shift == 0) || fail(what);
        }
        return fail(what);
    }
    bool signed_number(std::int64_t& v, const char* what) {
        std::uint64_t u = 0;
        if (!number(u, what)) return false;
        // Undoes zigzag: for u = 3 the half is 1 and the mask is -1, and 1 ^ -1 gives -2.
        v = static_cast<std::int64_t>(u >> 1) ^ -static_cast<std::int64_t>(u & 1);
        return true;
    }
    bool fixed(std::uint64_t& v, int count, const char* what) {
        // The whole width is checked first, so a short input leaves both v and the position as
        // they were.
        if (left() < static_cast<std::size_t>(count)) return fail(what);
        v = 0;
        // The cast to an unsigned byte comes before widening; a negative char would otherwise
        // spread its sign over the higher bytes.
        for (int i = 0; i < count; ++i) v |= std::uint64_t{static_cast<std::uint8_t>(bytes[at++])} << (8 * i);
        return true;
    }
    bool byte(std::uint8_t& v, const char* what) {
        if (at >= bytes.size()) return fail(what);
        v = static_cast<std::uint8_t>(bytes[at++]);
        return true;
    }
    // Takes everything left, possibly nothing, as a view into the same bytes. A done() after it
    // therefore succeeds.
    std::string_view rest() {
        const std::string_view r = bytes.substr(at);
        at = bytes.size();
        return r;
    }
    bool done() { return at == bytes.size() || fail("it holds more bytes than its kind has fields"); }
};

// None is left out, so a zero byte in a file is no record. A new kind has to be added here as well
// as in the payload switches, or decode_record refuses it.
bool known_kind(std::uint8_t k) {
    switch (static_cast<RecordKind>(k)) {
    case RecordKind::Header: case RecordKind::Seed: case RecordKind::SettingsRead:
    case RecordKind::SettingsSaved: case RecordKind::Key: case RecordKind::Checkpoint: case RecordKind::End:
    case RecordKind::Computer:
        return true;
    default:
        return false;
    }
}

// No control characters: a text from a file is shown as one line.
bool printable(std::string_view text) {
    // The cast keeps bytes from 128 up, as in UTF-8, from counting as negative and so below 32. An
    // empty text passes; callers that need one test for that themselves.
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 32 || c == 127) return false;
    return true;
}

bool game_time(Reader& in, ReplayRecord& r) {
    std::uint64_t u = 0;
    if (!in.number(u, "its game time is not a number")) return false;
    // Compared while still unsigned: a huge number cast first could turn negative and slip under
    // the limit.
    if (u > static_cast<std::uint64_t>(kMaxReplayTime)) return in.fail("its game time lies beyond a day");
    r.time = static_cast<std::int64_t>(u);
    return true;
}

// Expects r.kind to be set and `in` to hold this payload alone. Each false return leaves a message
// in in.problem, which decode_record appends without testing for null.
bool decode_payload(Reader& in, ReplayRecord& r) {
    if (r.kind == RecordKind::Header) {
        if (!in.number(r.format_version, "its format version is not a number")) return false;
        // Another format may lay out the rest differently: its version is all we can say.
        if (r.format_version != kReplayFormatVersion) return in.rest(), true;
        r.game_version = in.rest();
        if (r.game_version.size() > kMaxVersionBytes || !printable(r.game_version))
            return in.fail("its game version is not a short line of text");
        return true;
    }
    if (!in.number(r.poll, "its poll number is not a number")) return false;
    if (r.poll > kMaxReplayPolls) return in.fail("its poll number lies beyond a day of play");
    std::uint8_t b = 0;
    std::uint64_t u = 0;
    switch (r.kind) {
    case RecordKind::Seed:
        if (!in.fixed(u, 8, "its seed is cut short")) return false;
        r.seed = std::bit_cast<double>(u);
        // NaN is the only value that differs from itself.
        if (r.seed != r.seed) return in.fail("its seed is not a number");
        break;
    case RecordKind::SettingsRead:
        if (!in.byte(b, "it does not say whether the file was read")) return false;
        if (b > 2) return in.fail("it does not say whether the file was read");
        // A 2 sets both flags: the file was read, but not to its end. The settings' own bytes may
        // be anything; only an error text must be printable.
        r.read_ok = b != 1;
        r.read_cut = b == 2;
        r.text = in.rest();
        if (!r.read_ok && (r.text.empty() || !printable(r.text)))
            return in.fail("its error is not a line of text");
        break;
    case RecordKind::SettingsSaved:
        if (!in.byte(b, "it does not say how the save went")) return false;
        if (b > static_cast<std::uint8_t>(SaveStage::Close)) return in.fail("it does not say how the save went");
        r.save = static_cast<SaveStage>(b);
        r.text = in.rest();  // what was saved, or why not
        if (r.save != SaveStage::Saved && (r.text.empty() || !printable(r.text)))
            return in.fail("its error is not a line of text");
        break;
    case RecordKind::Key:
        r.text = in.rest();
        // One character, or a zero and a scan code.
        if (r.text.empty() || r.text.size() > 2 || (r.text.size() == 2 && r.text[0] != '\0'))
            return in.fail("it does not hold one key");
        break;
    case RecordKind::Computer:
        if (!in.number(u, "its cycle is not a number")) return false;
        if (u < 1 || u > 4) return in.fail("its cycle is not one of 1 to 4");
        r.cycle = static_cast<std::int64_t>(u);
        break;
    case RecordKind::Checkpoint:
        if (!game_time(in, r)) return false;
        if (!in.signed_number(r.round, "its round is not a number")) return false;
        for (std::int64_t& score : r.scores)
            if (!in.signed_number(score, "its scores are not numbers")) return false;
        if (!in.fixed(r.hash, 8, "its screen hash is cut short")) return false;
        if (!in.fixed(r.history, 8, "its screen hash is cut short")) return false;
        // Ranges are tested after the last field is read, so a payload that is cut short is
        // reported as such first. The limits are those of a signed 16-bit number.
        if (r.round < 1 || r.round > 32767) return in.fail("its round number is out of range");
        for (const std::int64_t score : r.scores)
            if (score < -32768 || score > 32767) return in.fail("a score is out of range");
        break;
    case RecordKind::End:
        if (!game_time(in, r)) return false;
        if (!in.byte(b, "it does not say how the session ended")) return false;
        if (b > static_cast<std::uint8_t>(EndReason::Closed)) return in.fail("it does not say how the session ended");
        r.reason = static_cast<EndReason>(b);
        if (!in.signed_number(r.status, "its exit status is not a number")) return false;
        if (r.status < 0 || r.status > 255) return in.fail("its exit status is out of range");
        if (!in.fixed(r.hash, 8, "its screen hash is cut short")) return false;
        if (!in.fixed(r.history, 8, "its screen hash is cut short")) return false;
        break;
    default: break;
    }
    // Kinds with fixed fields must use up their payload exactly; one extra byte fails the record
    // even though its checksum is right.
    return in.done();
}

bool fail(ReplayError& error, std::size_t offset, int record, std::string what) {
    error = {offset, record, std::move(what)};
    return false;
}

// Gives "record 7 (a key)", or just "record 7" when the kind is None or unknown.
std::string record_label(int index, RecordKind kind) {
    std::string label = "record " + std::to_string(index);
    if (known_kind(static_cast<std::uint8_t>(kind))) label += std::string(" (") + record_kind_name(kind) + ")";
    return label;
}

}  // namespace

const char* record_kind_name(RecordKind kind) {
    switch (kind) {
    case RecordKind::Header: return "the header";
    case RecordKind::Seed: return "the random seed";
    case RecordKind::SettingsRead: return "a read of the settings";
    case RecordKind::SettingsSaved: return "a save of the settings";
    case RecordKind::Key: return "a key";
    case RecordKind::Checkpoint: return "the end of a round";
    case RecordKind::End: return "the end of the session";
    case RecordKind::Computer: return "a cycle handed to the computer";
    default: return "nothing";
    }
}

// The payload is built first because its length goes before it. The key "a" at poll 5 has payload
// 05 61, so the record is 4B 02 05 61 and four checksum bytes.
std::string encode_record(const ReplayRecord& record) {
    const std::string payload = encode_payload(record);
    std::string out;
    out.push_back(static_cast<char>(record.kind));
    put_number(out, payload.size());
    out += payload;
    // The checksum is computed before put_fixed appends anything, so it does not cover itself.
    put_fixed(out, checksum(out), 4);
    return out;
}

// On failure `offset` stays at the start of the bad record and `record` is left empty; both are
// filled in only by a record that passes every check.
bool decode_record(std::string_view file, std::size_t& offset, int index, ReplayRecord& record,
                   ReplayError& error) {
    record = ReplayRecord{};
    if (offset >= file.size()) return true;
    const std::size_t start = offset;
    Reader frame{file, offset};
    const auto kind_byte = static_cast<std::uint8_t>(file[frame.at++]);
    if (!known_kind(kind_byte)) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%02X", kind_byte);
        return fail(error, start, index, record_label(index, RecordKind::None) + " is of no known kind (" + hex + ")");
    }
    const auto kind = static_cast<RecordKind>(kind_byte);
    const std::string label = record_label(index, kind);
    std::uint64_t length = 0;
    if (!frame.number(length, "")) {
        // A length can fail because the bytes ran out or because it is badly spelt; the reader's
        // position tells which.
        if (frame.at >= file.size()) return fail(error, start, index, label + " is cut off: the file ends in its length");
        return fail(error, start, index, label + " has a damaged length");
    }
    // This bound also keeps length + 4 below from overflowing.
    if (length > kMaxRecordBytes)
        return fail(error, start, index,
                    label + " claims " + std::to_string(length) + " bytes; a record holds at most " +
                        std::to_string(kMaxRecordBytes));
    // The 4 is the checksum. With a length of 10 and 9 bytes left, the file is 5 bytes short.
    if (frame.left() < length + 4) {
        const std::uint64_t short_by = length + 4 - frame.left();
        return fail(error, start, index,
                    label + " is cut off: the file ends " + std::to_string(short_by) +
                        (short_by == 1 ? " byte" : " bytes") + " short of its end");
    }
    const std::size_t payload_at = frame.at;
    const std::size_t end = payload_at + static_cast<std::size_t>(length);
    std::uint64_t stored = 0;
    // Jumps over the payload to the checksum; the test above has shown that its four bytes are
    // there.
    frame.at = end;
    frame.fixed(stored, 4, "");
    if (stored != checksum(file.substr(start, end - start)))
        return fail(error, start, index, label + " is damaged: its checksum does not match");

    // A reader of its own for the payload, so a field that runs too far stops at its end instead
    // of eating the checksum or the next record.
    Reader payload{file.substr(payload_at, end - payload_at)};
    record.kind = kind;
    if (!decode_payload(payload, record)) {
        record = ReplayRecord{};
        return fail(error, start, index, label + " makes no sense: " + payload.problem);
    }
    offset = end + 4;
    return true;
}

bool check_replay(std::string_view file, ReplayRecord& header, std::size_t& first, ReplayError& error) {
    if (file.empty()) return fail(error, 0, 0, "the file is empty");
    // substr shortens itself to the file, so one smaller than the magic simply compares unequal.
    if (file.substr(0, kReplayMagic.size()) != kReplayMagic) return fail(error, 0, 0, "it is not a Strandor replay");
    std::size_t offset = kReplayMagic.size();
    if (offset == file.size()) return fail(error, offset, 1, "it is cut off before its header");
    // Looks at the kind before decoding, so a sound record of another kind gets this message.
    if (file[offset] != static_cast<char>(RecordKind::Header)) return fail(error, offset, 1, "record 1 is not the header");
    if (!decode_record(file, offset, 1, header, error)) return false;
    // decode_payload lets a foreign version through so that it can be named here.
    if (header.format_version != kReplayFormatVersion)
        return fail(error, kReplayMagic.size(), 1,
                    "it is in replay format " + std::to_string(header.format_version) + "; this game reads format " +
                        std::to_string(kReplayFormatVersion));
    first = offset;
    if (offset == file.size()) return fail(error, offset, 2, "it holds no session: the file ends after its header");

    std::uint64_t poll = 0;
    std::int64_t time = 0;
    bool ended = false;
    for (int index = 2; offset < file.size(); ++index) {
        const std::size_t at = offset;
        ReplayRecord r;
        if (!decode_record(file, offset, index, r, error)) return false;
        const std::string label = record_label(index, r.kind);
        if (ended) return fail(error, at, index, label + " comes after the end of the session");
        if (r.kind == RecordKind::Header) return fail(error, at, index, label + " is a second header");
        // Equal polls are allowed, since several events may fall on one poll; only a step back is
        // an error.
        if (r.poll < poll)
            return fail(error, at, index,
                        label + " is at poll " + std::to_string(r.poll) + ", before poll " + std::to_string(poll) +
                            " of the record before it");
        poll = r.poll;
        // Only these two kinds carry a game time. In the others it is 0 and would look like a step
        // back.
        if (r.kind == RecordKind::Checkpoint || r.kind == RecordKind::End) {
            if (r.time < time)
                return fail(error, at, index,
                            label + " is at game time " + std::to_string(r.time) + ", before " +
                                std::to_string(time) + " of the round before it");
            time = r.time;
        }
        // A file without an End record passes; what is refused is any record after one.
        ended = r.kind == RecordKind::End;
    }
    return true;
}
