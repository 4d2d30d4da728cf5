/*
 * Checks the replay file format from both sides: records that are encoded and decoded again, and
 * files damaged in one way each. The helpers build records, file_of joins them behind the magic,
 * and error_of runs check_replay and returns its complaint. Damage that encode_record would not
 * produce is made by cutting or flipping bytes of a good file, or by framed, which wraps a
 * hand-made payload in a valid frame.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/replay/format.h"
#include "platform/screen/png_writer.h"

namespace {

ReplayRecord header(std::uint64_t version = kReplayFormatVersion) {
    ReplayRecord r;
    r.kind = RecordKind::Header;
    r.format_version = version;
    r.game_version = "1.0";
    return r;
}

// The record points at text and does not own it, so the bytes passed in must outlive the record.
ReplayRecord key(std::uint64_t poll, std::string_view text) {
    ReplayRecord r;
    r.kind = RecordKind::Key;
    r.poll = poll;
    r.text = text;
    return r;
}

ReplayRecord end_of_session(std::uint64_t poll) {
    ReplayRecord r;
    r.kind = RecordKind::End;
    r.poll = poll;
    r.time = 9200000;
    r.hash = 0x0123456789abcdefULL;
    return r;
}

// Adds the magic but no header of its own, so the list has to start with one wherever the file
// should be valid.
std::string file_of(const std::vector<ReplayRecord>& records) {
    std::string f(kReplayMagic);
    for (const ReplayRecord& r : records) f += encode_record(r);
    return f;
}

// magic, header, then every kind once.
std::vector<ReplayRecord> session() {
    ReplayRecord seed;
    seed.kind = RecordKind::Seed;
    seed.seed = 45296.125;
    ReplayRecord read;
    read.kind = RecordKind::SettingsRead;
    read.read_ok = true;
    read.text = "1,2,0,0\r\n";
    ReplayRecord cut = read;  // a file that went on beyond what was read
    cut.read_cut = true;
    ReplayRecord saved;
    saved.kind = RecordKind::SettingsSaved;
    saved.poll = 900;
    saved.save = SaveStage::Close;
    saved.text = "Disk full";
    ReplayRecord round;
    round.kind = RecordKind::Checkpoint;
    round.poll = 123456;
    round.time = 9100000;
    round.round = 3;
    // The scores cover zero, a negative number and the largest 16-bit value, so a lost sign or a
    // lost high byte shows up.
    round.scores[0] = 2, round.scores[1] = 0, round.scores[2] = -1, round.scores[3] = 32767;
    round.hash = ~0ULL;
    round.history = 42;
    // It is static so that the bytes are still there after the function returns. The length of 2
    // keeps the zero byte in front.
    static const std::string right("\0M", 2);  // records point at their texts
    // The polls go 300, 301, 900, 123456, 200000. They may not fall, since a record at an earlier
    // poll than the one before it is refused.
    return {header(), seed, read, cut, key(300, "\r"), key(301, right), saved, round,
            end_of_session(200000)};
}

// Returns "" for a file that passes, and then leaves *offset as it was. The offset is written only
// along with an error.
std::string error_of(const std::string& file, std::size_t* offset = nullptr) {
    ReplayRecord h;
    std::size_t first = 0;
    ReplayError e;
    if (check_replay(file, h, first, e)) return "";
    if (offset) *offset = e.offset;
    return e.what;
}

// Framed by hand, with a checksum that fits: only the payload is wrong.
std::string framed(char kind, const std::string& payload) {
    std::string body{kind, static_cast<char>(payload.size())};
    body += payload;
    const std::uint32_t c = crc32(reinterpret_cast<const std::uint8_t*>(body.data()), body.size());
    // The checksum goes in low byte first: 0x11223344 is appended as 44 33 22 11.
    for (int i = 0; i < 4; ++i) body.push_back(static_cast<char>(c >> (8 * i)));
    return body;
}

}  // namespace

// Every kind decodes to what was encoded, and writes back byte for byte.
TEST(ReplayFormat, RecordsOfEveryKindReadBackAsWritten) {
    const std::vector<ReplayRecord> records = session();
    const std::string file = file_of(records);
    ASSERT_EQ(error_of(file), "");
    // Decoding starts behind the magic. decode_record moves offset on to the next record, so the
    // loop never sets it again.
    std::size_t offset = kReplayMagic.size();
    ReplayError e;
    for (std::size_t i = 0; i < records.size(); ++i) {
        ReplayRecord r;
        // Records are numbered from 1, as in the error messages, hence i + 1.
        ASSERT_TRUE(decode_record(file, offset, static_cast<int>(i + 1), r, e)) << e.what;
        const ReplayRecord& w = records[i];
        EXPECT_EQ(r.kind, w.kind) << i;
        EXPECT_EQ(r.poll, w.poll) << i;
        EXPECT_EQ(r.text, w.text) << i;
        EXPECT_EQ(r.seed, w.seed) << i;
        EXPECT_EQ(r.read_ok, w.read_ok) << i;
        EXPECT_EQ(r.read_cut, w.read_cut) << i;
        EXPECT_EQ(r.save, w.save) << i;
        EXPECT_EQ(r.time, w.time) << i;
        EXPECT_EQ(r.round, w.round) << i;
        for (int k = 0; k < 4; ++k) EXPECT_EQ(r.scores[k], w.scores[k]) << i;
        EXPECT_EQ(r.hash, w.hash) << i;
        EXPECT_EQ(r.history, w.history) << i;
        EXPECT_EQ(r.game_version, w.game_version) << i;
        // Comparing the bytes also covers the format version, which the checks above leave out.
        EXPECT_EQ(encode_record(r), encode_record(w)) << i;
    }
    // At the end of the file decoding succeeds and gives kind None, so a reader has to look at the
    // kind to know when to stop.
    ReplayRecord past_the_end;
    EXPECT_TRUE(decode_record(file, offset, 99, past_the_end, e));
    EXPECT_EQ(past_the_end.kind, RecordKind::None);
}

TEST(ReplayFormat, DamagedFilesNameWhatIsWrongAndWhere) {
    const std::string good = file_of(session());
    const std::string start = file_of({header()});
    // Offset of record 2, right behind the header. Most cases put their bad record there, so this
    // is the offset they expect.
    const std::size_t first = start.size();
    const std::string key_record = encode_record(key(300, "\r"));

    std::string flipped = good;
    // The kind is at first, the length at first + 1 and the payload from first + 2 on. The
    // checksum is left alone, so it no longer fits.
    flipped[first + 3] ^= 0x01;  // inside the seed's payload
    ReplayRecord round_zero;
    round_zero.kind = RecordKind::Checkpoint;
    ReplayRecord late;
    late.kind = RecordKind::End;
    // One unit past the limit, so the limit itself is what gets tested.
    late.time = kMaxReplayTime + 1;
    ReplayRecord status;
    status.kind = RecordKind::End;
    status.status = 300;

    struct Case {
        const char* name;
        std::string file;
        // A fragment to look for in the message, not the whole of it.
        std::string error;
        // Where the faulty record starts, not the byte that is wrong inside it.
        std::size_t offset;
    };
    // Numbers in the bytes come in groups of seven bits, lowest first, with the high bit set while
    // more follow. FF FF FF FF 0F is therefore four groups of ones and four more ones, 32 in all,
    // or 4294967295. In the same way 81 00 would be 1 in two bytes, which is refused because one
    // byte is enough.
    const std::vector<Case> cases = {
        {"empty", "", "the file is empty", 0},
        {"not a replay", "1,2,0,0\r\n100,5,1,0,1,1,1\r\n", "it is not a Strandor replay", 0},
        {"magic only", std::string(kReplayMagic), "cut off before its header", kReplayMagic.size()},
        {"header first", std::string(kReplayMagic) + key_record, "record 1 is not the header", kReplayMagic.size()},
        {"header only", start, "it holds no session", first},
        {"wrong version", file_of({header(2), key(1, "q")}), "replay format 2; this game reads format 1",
         kReplayMagic.size()},
        {"truncated mid-key", good.substr(0, good.find(key_record) + 3), "record 5 (a key) is cut off",
         good.find(key_record)},
        {"one byte short", good.substr(0, good.size() - 1), "the file ends 1 byte short of its end",
         good.size() - encode_record(end_of_session(200000)).size()},
        {"a key before the one before", file_of({header(), key(300, "\r"), key(5, "q")}),
         "record 3 (a key) is at poll 5, before poll 300", first + key_record.size()},
        {"wrong checksum", flipped, "record 2 (the random seed) is damaged: its checksum", first},
        {"enormous length", start + "K\xFF\xFF\xFF\xFF\x0F", "claims 4294967295 bytes; a record holds at most 1048576",
         first},
        {"unknown kind", start + std::string("Z\x00\x00\x00\x00\x00", 6), "record 2 is of no known kind (0x5A)", first},
        {"after the end", good + key_record, "record 10 (a key) comes after the end of the session", good.size()},
        {"poll in two bytes where one will do", start + framed('K', std::string("\x81\x00q", 3)),
         "record 2 (a key) makes no sense: its poll number is not a number", first},
        {"three-byte key", start + encode_record(key(1, "abc")), "it does not hold one key", first},
        {"two bytes, not an extended key", start + framed('K', "\x01" "AM"), "it does not hold one key", first},
        {"a read neither made nor cut", start + framed('R', std::string("\x00\x03", 2)),
         "it does not say whether the file was read", first},
        {"a seed cut short", start + framed('S', std::string("\x00\x01\x02", 3)), "its seed is cut short", first},
        {"too long for a seed", start + framed('S', std::string(10, '\x01')), "more bytes than its kind has fields",
         first},
        {"round 0", start + encode_record(round_zero), "its round number is out of range", first},
        {"more than a day", start + encode_record(late), "its game time lies beyond a day", first},
        {"exit status 300", start + encode_record(status), "its exit status is out of range", first},
        {"too many polls", start + encode_record(key(kMaxReplayPolls + 1, "q")), "its poll number lies beyond a day",
         first},
    };
    for (const Case& c : cases) {
        // A value that no case expects, so a damaged file that passes the check fails here as
        // well.
        std::size_t offset = 12345;
        const std::string what = error_of(c.file, &offset);
        EXPECT_NE(what.find(c.error), std::string::npos) << c.name << ": " << what;
        EXPECT_EQ(offset, c.offset) << c.name << ": " << what;
    }
}
