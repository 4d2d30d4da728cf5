/*
 * Checks the wire format in both directions: messages from two sample lists are encoded, decoded
 * and compared with the originals, and hand-written byte strings must be refused with a fitting
 * reason. Many samples sit at the edge of what the decoder accepts and many bad strings just past
 * it, so together they pin the limits. The hand-written bytes also fix the order and width of the
 * fields, so a change of layout has to change them along with the encoder.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/online/protocol.h"

using namespace online;

namespace {

// Takes ints so that values up to 0xFF need no cast in the lists, and keeps zero bytes, at which a
// string literal turned into a std::string would end.
std::string bytes(std::initializer_list<int> list) {
    std::string s;
    for (const int b : list) s.push_back(static_cast<char>(b));
    return s;
}

std::vector<ClientMessage> client_samples() {
    // Values at or near their bounds: declared 131 covers ticks 0 to 130, so the group at tick 130
    // is the last one that may carry events, and it holds a full kMaxEventsPerTick. The hashes
    // stand at 50 and 100 because a hash off the hash ticks does not decode.
    Inputs full;
    full.ticks_ack = kMaxTicks;
    full.disk_ack = 3;
    full.disk_ack_bytes = 8000;
    full.declared = 131;
    full.resume = 2;
    full.hashes = {{50, 0}, {100, ~0ULL}};
    full.ticks = {{7, {{EventKind::Key, 'q'}, {EventKind::ScanKey, 'H'}, {EventKind::Pause, 0}}},
                  {130, std::vector<Event>(kMaxEventsPerTick, Event{EventKind::SkipIntro, 0})}};
    // A payload of zero bytes shows that its end is found by a count and not by a terminator.
    DiskChunk chunk{0, 'R', static_cast<std::int64_t>(kMaxDiskAnswerBytes), 8000, std::string(kDiskChunkBytes, '\0')};
    return {
        Hello{kProtocolVersion, "1.0.0", Role::Create, "", "Ann"},
        Hello{kProtocolVersion, std::string(kMaxVersionBytes, 'v'), Role::Join, "KOBARI", std::string(16, '~')},
        Hello{kProtocolVersion, "1.0.0", Role::Watch, "kobari", ""},
        Start{0.123456789},
        Inputs{},
        full,
        chunk,
        DiskChunk{4, 'W', 1, 0, "\x03"},
        Pong{~0ULL},
    };
}

std::vector<RoomMessage> room_samples() {
    // first 30 and count 12 cover ticks 30 to 41, with events at both ends. Within a tick a seat
    // may repeat but the seats must not go down. The value inside Dropped is a seat number.
    Ticks ticks;
    ticks.inputs_ack = 40;
    ticks.disk_ack = 1;
    ticks.disk_ack_bytes = 17;
    ticks.hash_ack = 51;
    ticks.resumed = 3;
    ticks.first = 30;
    ticks.count = 12;
    ticks.events = {{30, 1, {EventKind::Key, 27}},  {30, 2, {EventKind::ScanKey, 'M'}},
                    {30, 2, {EventKind::Pause, 0}}, {41, 3, {EventKind::Dropped, 3}},
                    {41, 4, {EventKind::Key, 'x'}}};
    // The seeds -0.5 and the smallest denormal are compared with ==, so a seed rounded or sent as
    // short text would fail here.
    return {
        Refused{"this room plays Strandor 1.0.0; this is Strandor 1.1.0"},
        Welcome{"KOBARI", 0},
        Welcome{"ZUZUZU", 4},
        Lobby{},
        Lobby{{{1, "Ann", 103}, {2, "", 0}, {4, std::string(16, 'z'), 60000}}, kMaxWatchers},
        Session{-0.5, kMaxDelay, 0, {{1, "Ann"}}},
        Session{std::numeric_limits<double>::denorm_min(), kMinDelay, 2, {{1, "Ann"}, {2, "Bob"}, {3, "Cy"}, {4, "Di"}}},
        Ticks{},
        ticks,
        DiskChunk{2, 'R', 9, 3, "abcdef"},
        Stalled{},
        Stalled{{1, 3, 4}},
        Ping{12345},
        End{"the host left", true, kMaxTicks},
        End{"out of step at tick 150", false, 0},
    };
}

// A message carries enough counts to show where it ends, so a cut at any byte, even down to
// nothing, leaves a field unfinished. A new optional last field would break this, as the shorter
// form would decode too.
TEST(Codec, EveryMessageRoundTripsAndEveryShorterPrefixIsRefused) {
    for (const ClientMessage& m : client_samples()) {
        const std::string encoded = encode(m);
        ClientMessage back;
        std::string why;
        ASSERT_TRUE(decode_client(encoded, back, why)) << why << " (kind " << encoded[0] << ")";
        EXPECT_EQ(back, m) << "kind " << encoded[0];
        EXPECT_LE(encoded.size(), kMaxMessageBytes);
        // Stops one short of the full size, since the whole message is the one length that must
        // decode.
        for (std::size_t n = 0; n < encoded.size(); ++n)
            EXPECT_FALSE(decode_client(encoded.substr(0, n), back, why)) << "kind " << encoded[0] << " cut to " << n;
    }
    for (const RoomMessage& m : room_samples()) {
        const std::string encoded = encode(m);
        RoomMessage back;
        std::string why;
        ASSERT_TRUE(decode_room(encoded, back, why)) << why << " (kind " << encoded[0] << ")";
        EXPECT_EQ(back, m) << "kind " << encoded[0];
        for (std::size_t n = 0; n < encoded.size(); ++n)
            EXPECT_FALSE(decode_room(encoded.substr(0, n), back, why)) << "kind " << encoded[0] << " cut to " << n;
    }
}

TEST(Codec, HelloOfAnotherProtocolDecodesOnlyItsVersion) {
    // Whatever follows may be laid out otherwise: the server reads the version and refuses.
    const std::string other = bytes({'h', 1, 0xFF, 0xFF});
    ClientMessage m;
    std::string why;
    ASSERT_TRUE(decode_client(other, m, why)) << why;
    // std::get throws when the message holds another type, so this also checks that the result is
    // a Hello.
    EXPECT_EQ(std::get<Hello>(m).protocol, 1u);
}

// One malformed message. what labels it in a failure and plays no part in the check.
struct BadCase {
    const char* what;
    std::string bytes;
    const char* reason;  // a part of the reason given
};

TEST(Codec, MalformedInputIsRefusedWithItsReason) {
    // The version field of a Hello, a length of 5 and then its text. A case puts the kind and
    // protocol before it, and the role, the code and the name after it, the last two with their
    // lengths first.
    const std::string hello_tail = bytes({5, '1', '.', '0', '.', '0'});
    std::string oversized = encode(ClientMessage{Pong{1}});
    // Padding a good Pong makes two things wrong, its size and its trailing bytes. The reason
    // expected is the size, so that must be tested first.
    oversized.resize(kMaxMessageBytes + 1, '\0');
    // A row is meant to be wrong in one place, so that the reason can be foreseen. Inputs run:
    // ticks_ack, disk_ack, disk_ack_bytes, declared, resume, number of hashes, number of tick
    // groups. In the undeclared row, declared is 2, which covers ticks 0 and 1, and the one group
    // is for tick 2. In the long number, 0x81 0x00 spells 1 in two bytes where one is enough.
    const std::vector<BadCase> client = {
        {"nothing", "", "empty"},
        {"more than 8 KiB", oversized, "8 KiB"},
        {"a room's kind", encode(RoomMessage{Ping{1}}), "kind"},
        {"an unknown kind", "?", "kind"},
        {"a number written long", bytes({'p', 0x81, 0x00}), "not a number"},
        {"a number beyond 64 bits", bytes({'p', 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02}), "not a number"},
        {"a byte after the last field", encode(ClientMessage{Pong{1}}) + "x", "beyond its last field"},
        {"a seed that is not a number", bytes({'s', 0, 0, 0, 0, 0, 0, 0xF8, 0x7F}), "finite"},
        {"a role beyond watch", "h\x02" + hello_tail + bytes({3, 0, 3, 'A', 'n', 'n'}), "role"},
        {"a join without a code", "h\x02" + hello_tail + bytes({1, 0, 3, 'A', 'n', 'n'}), "code"},
        {"a player without a name", "h\x02" + hello_tail + bytes({0, 0, 0}), "needs a name"},
        {"a name of 17 letters", "h\x02" + hello_tail + bytes({0, 0, 17}) + std::string(17, 'a'), "16 letters"},
        {"a name with a control character", "h\x02" + hello_tail + bytes({0, 0, 2, 'a', 7}), "printable"},
        {"a key byte 0", bytes({'i', 0, 0, 0, 2, 0, 0, 1, 1, 1, 0, 0}), "not one a player can make"},
        {"a player's Dropped", bytes({'i', 0, 0, 0, 2, 0, 0, 1, 1, 1, 4, 1}), "not one a player can make"},
        {"events of an undeclared tick", bytes({'i', 0, 0, 0, 2, 0, 0, 1, 2, 1, 2}), "not declared"},
        {"nine events in a tick", bytes({'i', 0, 0, 0, 2, 0, 0, 1, 1, 9, 2, 2, 2, 2, 2, 2, 2, 2, 2}), "more than 8"},
        {"ticks out of order", bytes({'i', 0, 0, 0, 9, 0, 0, 2, 5, 1, 2, 5, 1, 2}), "not in order"},
        {"a hash off the hash ticks", bytes({'i', 0, 0, 0, 0, 0, 1, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0}), "not at a hash tick"},
        {"a tick beyond a day", bytes({'i', 0x81, 0xD0, 0xEF, 0x04, 0, 0, 0, 0, 0, 0}), "not a tick"},
        {"a disk piece beyond its answer", bytes({'d', 0, 'R', 2, 1, 2, 'a', 'b'}), "runs beyond"},
        {"an empty disk answer", bytes({'d', 0, 'R', 0, 0, 0}), "empty"},
        {"a disk answer of another kind", bytes({'d', 0, 'K', 1, 0, 1, 'a'}), "neither a read nor a save"},
    };
    for (const BadCase& c : client) {
        ClientMessage m;
        std::string why;
        EXPECT_FALSE(decode_client(c.bytes, m, why)) << c.what;
        // Looks for a fragment, so the wording around it may change freely.
        EXPECT_NE(why.find(c.reason), std::string::npos) << c.what << ": " << why;
    }
    // In the out-of-order Ticks row, count is 1 and one group at tick 0 has two events, seat 2 and
    // then seat 1. In the row beyond its ticks, count 2 covers ticks 0 and 1 while the group names
    // 2.
    const std::vector<BadCase> room = {
        {"a client's kind", encode(ClientMessage{Pong{1}}), "kind"},
        {"a seat beyond 4", bytes({'W', 6, 'K', 'O', 'B', 'A', 'R', 'I', 5}), "seat"},
        {"a short code", bytes({'W', 3, 'K', 'O', 'B', 1}), "6 letters"},
        {"a delay below 2", bytes({'S', 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 'A'}), "2 to 30"},
        {"a session without seats", bytes({'S', 0, 0, 0, 0, 0, 0, 0, 0, 2, 1, 0}), "no seats"},
        {"events out of seat order", bytes({'T', 0, 0, 0, 0, 0, 0, 1, 1, 0, 2, 2, 2, 1, 2}), "seat order"},
        {"a group beyond its ticks", bytes({'T', 0, 0, 0, 0, 0, 0, 2, 1, 2, 1, 1, 2}), "outside its range"},
        {"a Dropped of seat 5", bytes({'T', 0, 0, 0, 0, 0, 0, 1, 1, 0, 1, 1, 4, 5}), "not one the room relays"},
        {"stalled seats out of order", bytes({'X', 2, 3, 1}), "not in order"},
        {"an End that says neither when", bytes({'E', 1, 'x', 2}), "at once nor at a tick"},
        {"a refusal of two lines", bytes({'R', 3, 'a', '\n', 'b'}), "one line"},
    };
    for (const BadCase& c : room) {
        RoomMessage m;
        std::string why;
        EXPECT_FALSE(decode_room(c.bytes, m, why)) << c.what;
        EXPECT_NE(why.find(c.reason), std::string::npos) << c.what << ": " << why;
    }
}

}  // namespace
