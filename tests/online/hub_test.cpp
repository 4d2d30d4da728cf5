// The server's rules against hostile or unlucky clients, on the in-process
// network: each is cut off with its reason, and nothing else is.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "online/sim_session.h"
#include "platform/online/room_code.h"

using namespace online;

namespace {

const SimConditions kLan{2, 0, 0, 0, 0};

// Clears the default disk ticks, so these sessions do not stop for a scheduled Load or Save.
SimSessionOptions lan(int players) {
    SimSessionOptions o;
    o.players = players;
    o.up = o.down = kLan;
    o.disk_ticks.clear();
    return o;
}

// The defaults make a Hello that fits the host's version, so a case spells out just the field it
// gets wrong.
std::string hello(Role role, std::string code, std::string name = "Eve", std::string version = "1.0.0") {
    return encode(ClientMessage{Hello{kProtocolVersion, std::move(version), role, std::move(code), std::move(name)}});
}

// What a raw client heard, and why its link closed.
struct Heard {
    std::vector<RoomMessage> messages;
    std::string closed;  // empty while open
};

// Takes the messages off the link, so a second call on the same link hears only what came since.
// Messages that do not decode are passed over.
Heard listen(Link link) {
    Heard h;
    std::string bytes, why;
    while (link_receive(link, bytes)) {
        RoomMessage m;
        if (decode_room(bytes, m, why)) h.messages.push_back(m);
    }
    // Looked at after the messages are drained, so a refusal sent just before the close is still
    // heard.
    if (link_status(link, why) == LinkStatus::Closed) h.closed = sim_connection(link).why;
    return h;
}

// Gives the first refusal, or an empty string when there was none, which the tests compare with ""
// to show a newcomer got in.
std::string refusal(const Heard& h) {
    for (const RoomMessage& m : h.messages)
        if (const auto* r = std::get_if<Refused>(&m)) return r->text;
    return {};
}

// A condition that stays false makes the clock run the full time.
void run_for(SimSession& s, std::int64_t ms) {
    sim_session_run(s, ms, [] { return false; });
}

struct RefusalCase {
    const char* what;
    // Runs after the session has begun with the case's limits and before the newcomer connects.
    std::function<void(SimSession&)> setup;  // makes the server's state
    // A function and not a ready string, because the room's code exists only once setup has run.
    std::function<std::string(SimSession&)> message;  // what the newcomer says
    const char* line;                        // the refusal it gets
    HubLimits limits = {};
};

TEST(Hub, ANewcomerIsRefusedWithOneLineSayingWhy) {
    // Reads the code from the host when called. The cases call it after setup, when the host has
    // its room.
    const auto code = [](SimSession& s) { return s.machines.front().peer.code; };
    auto started = [](int players) {
        // Captures players by value, since the returned function outlives the call that made it
        // and a reference would dangle.
        return [players](SimSession& s) {
            s.options.players = players;
            sim_session_start(s);
        };
    };
    // Builds a lobby that stays unstarted. The host must reach the lobby first, because the others
    // need its code to join, and the loop starts at 1 because the host is itself a player.
    auto lobby_of = [](int players, int watchers) {
        return [players, watchers](SimSession& s) {
            SimMachine& host = sim_session_add(s, false);
            sim_session_run(s, 1000, [&] { return host.peer.stage == PeerStage::Lobby; });
            for (int i = 1; i < players; ++i) sim_session_add(s, false);
            for (int i = 0; i < watchers; ++i) sim_session_add(s, true);
            // Lets the joins arrive, so that the room is as full as the case says before the
            // newcomer knocks.
            run_for(s, 200);
        };
    };
    // The host's room uses up the one allowed, so a newcomer may connect but not create.
    HubLimits one_room;
    one_room.max_rooms = 1;
    // The two players of the lobby use up both connections, so the newcomer is the third.
    HubLimits few_connections;
    few_connections.max_connections = 2;
    // The lobbies stand exactly at their limits: 4 players before the fifth, 16 watchers before
    // the seventeenth. The first message has only its protocol number in order and must still get
    // a readable answer.
    const std::vector<RefusalCase> cases = {
        {"another protocol", lobby_of(1, 0), [](SimSession&) { return std::string("h\x01xyz"); },
         "this server speaks protocol 2; this is protocol 1"},
        {"another game version", lobby_of(1, 0), [&](SimSession& s) { return hello(Role::Join, code(s), "Eve", "1.1.0"); },
         "this room plays Strandor 1.0.0; this is Strandor 1.1.0"},
        {"a code no room has", lobby_of(1, 0), [](SimSession&) { return hello(Role::Join, "ZAZAZA"); },
         "there is no room ZAZAZA on this server"},
        {"a fifth player", lobby_of(4, 0), [&](SimSession& s) { return hello(Role::Join, code(s)); },
         "this room is full: it has 4 players"},
        {"a seventeenth watcher", lobby_of(2, 16), [&](SimSession& s) { return hello(Role::Watch, code(s), ""); },
         "this room has 16 watchers already"},
        {"a player once the session began", started(2), [&](SimSession& s) { return hello(Role::Join, code(s)); },
         "this room's session has started (you can watch it)"},
        {"a room beyond the server's rooms", lobby_of(1, 0), [](SimSession&) { return hello(Role::Create, ""); },
         "this server has no room for another room", one_room},
        {"a connection beyond the server's", lobby_of(2, 0), [](SimSession&) { return hello(Role::Create, ""); },
         "this server is full", few_connections},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.what);
        SimSession s;
        SimSessionOptions o = lan(2);
        o.limits = c.limits;
        // No keys are pressed, so nothing but the setup and the newcomer acts on the server.
        o.press_per_ms = 0;
        sim_session_begin(s, o);
        c.setup(s);
        // A bare link and no SimMachine, so the loop over the machines below does not include it.
        Link newcomer = sim_connect(s.net, kLan, kLan);
        link_send(newcomer, c.message(s));
        run_for(s, 50);
        const Heard h = listen(newcomer);
        EXPECT_EQ(refusal(h), c.line);
        // The close reason may have words around the refusal, while the Refused text must match
        // whole.
        EXPECT_NE(h.closed.find(c.line), std::string::npos) << h.closed;
        for (const SimMachine& m : s.machines) EXPECT_EQ(listen(m.link).closed, "") << "only the newcomer goes";
    }
}

TEST(Hub, OneAddressGetsSoManyConnectionsAndMakesSoManyRoomsAMinute) {
    SimSession s;
    SimSessionOptions o = lan(1);
    // The two limits are told apart by their order: the first two links use up the minute's rooms,
    // so the third fails on rooms although three connections are allowed. Two more links that
    // create nothing then run into the limit on connections.
    o.limits.connections_per_address = 3;
    o.limits.rooms_per_address_per_minute = 2;
    sim_session_begin(s, o);
    auto open = [&](const char* address, bool create) {
        Link link = sim_connect(s.net, kLan, kLan, address);
        if (create) link_send(link, hello(Role::Create, ""));
        // Gives the server time to handle this link before the next one opens, so the refusals
        // fall in a known order.
        run_for(s, 20);
        return link;
    };
    const std::string home = "198.51.100.7";
    open(home.c_str(), true);
    open(home.c_str(), true);
    EXPECT_EQ(refusal(listen(open(home.c_str(), true))), "too many rooms made from your address: wait a minute");
    open(home.c_str(), false);
    EXPECT_EQ(refusal(listen(open(home.c_str(), false))), "too many connections from your address");
    // The counts are kept per address, so this one starts from nothing while the first is at its
    // limits.
    const Link elsewhere = open("203.0.113.9", true);
    EXPECT_EQ(refusal(listen(elsewhere)), "") << "another address is not held back";
    EXPECT_EQ(listen(elsewhere).closed, "");
    // A minute on, the address's rooms and connections are gone (nobody
    // answered the pings) and it may make rooms again.
    run_for(s, 60000);
    const Link later = open(home.c_str(), true);
    EXPECT_EQ(refusal(listen(later)), "");
    EXPECT_EQ(listen(later).closed, "");
}

// Three ways of not saying Hello: silence, a well-formed message of another kind, and bytes that
// do not decode. Only silence has to wait for the time limit.
TEST(Hub, AConnectionThatSaysNothingOrNoHelloFirstIsCutOff) {
    SimSession s;
    sim_session_begin(s, lan(1));
    Link mute = sim_connect(s.net, kLan, kLan);
    Link rude = sim_connect(s.net, kLan, kLan);
    Link garbled = sim_connect(s.net, kLan, kLan);
    link_send(rude, encode(ClientMessage{Pong{1}}));
    link_send(garbled, "\xFF\x01");
    // 4900 ms is just inside the 5 s allowed, and the 400 ms below carry the silent link past it
    // to 5300.
    run_for(s, 4900);
    EXPECT_EQ(listen(mute).closed, "");
    EXPECT_EQ(listen(rude).closed, "it did not say Hello first");
    // The hub puts "a bad message: " before the decoder's own reason, so a change of the decoder's
    // wording shows up here.
    EXPECT_EQ(listen(garbled).closed, "a bad message: its kind is not one a client sends");
    run_for(s, 400);
    EXPECT_EQ(listen(mute).closed, "no Hello within 5 s");
}

// A seated guest turns hostile in the middle of a session.
struct RuleCase {
    const char* what;
    // Built from the offender's state at the moment of the offence, as the ticks it holds and has
    // declared are known only in mid-session.
    std::function<std::vector<std::string>(const Peer&)> messages;
    // The whole close reason, not a part of it.
    const char* why;
    // When set, the offender is a watcher added after the start and not the player in seat 3.
    bool watcher = false;
};

TEST(Hub, APlayerBreakingARuleIsCutOffAndDroppedWhileTheRoomPlaysOn) {
    // The messages decode, except the oversized one, and keep their other fields believable, so
    // the rule named is the one that cuts the link.
    const std::vector<RuleCase> cases = {
        {"a guest's Start", [](const Peer&) { return std::vector{encode(ClientMessage{Start{0.5}})}; },
         "only the host starts the session"},
        {"a guest's disk answer",
         [](const Peer&) { return std::vector{encode(ClientMessage{DiskChunk{1, 'R', 1, 0, "x"}})}; },
         "only the host's disk answers"},
        {"inputs far in the future",
         [](const Peer& p) {
             Inputs in;
             // An honest acknowledgement, so that only the declared range is out of reach.
             in.ticks_ack = p.held;
             in.declared = p.declared + 1000;
             return std::vector{encode(ClientMessage{in})};
         },
         "inputs for ticks out of reach"},
        {"acknowledging ticks it never got",
         [](const Peer& p) {
             Inputs in;
             // The reverse of the case above: the declared ticks are honest and the
             // acknowledgement runs 5000 past what was received.
             in.ticks_ack = p.held + 5000;
             in.declared = p.declared;
             return std::vector{encode(ClientMessage{in})};
         },
         "it acknowledges ticks it was never sent"},
        {"a hash of a tick not yet played",
         [](const Peer& p) {
             Inputs in;
             in.ticks_ack = p.held;
             in.declared = p.declared;
             // Rounds down to a hash tick and goes ten further, which keeps it a multiple of
             // kHashEvery. With 50 as the interval and 730 held, that is (14 + 10) * 50 = 1200.
             // Any other tick would be refused by the decoder first.
             in.hashes = {{(p.held / kHashEvery + 10) * kHashEvery, 1}};
             return std::vector{encode(ClientMessage{in})};
         },
         "a hash of a tick not yet played"},
        {"a message larger than 8 KiB", [](const Peer&) { return std::vector{std::string(kMaxMessageBytes + 1, 'i')}; },
         "a bad message: it is larger than 8 KiB"},
        {"a flood",
         [](const Peer& p) {
             Inputs in;
             in.ticks_ack = p.held;
             in.declared = p.declared;
             // The same harmless message 1200 times in one go, so only the rate is at fault.
             return std::vector<std::string>(1200, encode(ClientMessage{in}));
         },
         "it sends faster than a player can"},
        {"a watcher's inputs",
         [](const Peer& p) {
             Inputs in;
             in.ticks_ack = p.held;
             in.declared = 5;
             return std::vector{encode(ClientMessage{in})};
         },
         "a watcher sent inputs", true},
    };
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(c.what);
        SimSession s;
        sim_session_begin(s, lan(3));
        sim_session_start(s);
        if (c.watcher) sim_session_add(s, true);
        // Waits until the session is well under way. The last machine needs only 100 ticks because
        // a watcher joins after the others have begun.
        ASSERT_TRUE(sim_session_run(s, 20000, [&] { return s.machines[1].tick >= 500 && s.machines.back().tick >= 100; }));
        SimMachine& bad = s.machines.back();
        bad.pumping = false;
        for (const std::string& m : c.messages(bad.peer)) link_send(bad.link, m);
        const std::int64_t from = s.machines[0].tick;
        // Another 1000 ticks on a guest show that the room did not wait for the one cut off.
        ASSERT_TRUE(sim_session_run(s, 20000, [&] { return s.machines[1].tick >= from + 1000; }));
        EXPECT_EQ(listen(bad.link).closed, c.why);
        const std::vector<SeatEvent> a = s.machines[0].stream, b = s.machines[1].stream;
        // The two machines may stand at different ticks, so only the part both have played is
        // compared.
        const std::size_t n = std::min(a.size(), b.size());
        EXPECT_TRUE(std::equal(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(n), b.begin()));
        EXPECT_FALSE(s.machines[0].peer.ended || s.machines[1].peer.ended) << "the others play on";
        // The third player sits in seat 3. In the watcher's case that player is still there, so no
        // Dropped may appear.
        const bool dropped = std::any_of(a.begin(), a.end(), [](const SeatEvent& e) {
            return e.event == Event{EventKind::Dropped, 3};
        });
        EXPECT_EQ(dropped, !c.watcher) << "a seated player's seat drops";
    }
}

// Two separate sessions under the same short limits. The checks fall on both sides of each limit:
// 1900 and 2100 ms against 2000, then 2000 and 3500 ms after the guest's end against 3000.
TEST(Hub, AnIdleLobbyExpiresAndAnEndedRoomIsForgottenLater) {
    HubLimits limits;
    limits.room.lobby_expire_ms = 2000;
    limits.room.ended_keep_ms = 3000;
    SimSessionOptions o = lan(2);
    o.limits = limits;
    SimSession idle;
    sim_session_begin(idle, o);
    SimMachine& host = sim_session_add(idle, false);
    run_for(idle, 1900);
    EXPECT_EQ(idle.hub.rooms.size(), 1u);
    run_for(idle, 200);
    EXPECT_TRUE(idle.hub.rooms.empty());
    EXPECT_EQ(listen(host.link).closed, "the room closed");

    SimSession ended;
    sim_session_begin(ended, o);
    sim_session_start(ended);
    run_for(ended, 500);
    // The host stops and closes its link, which ends the session for the guest too.
    ended.machines[0].pumping = false;
    link_close(ended.machines[0].link);
    ASSERT_TRUE(sim_session_run(ended, 5000, [&] { return ended.machines[1].ended; }));
    run_for(ended, 2000);
    EXPECT_EQ(ended.hub.rooms.size(), 1u) << "its log is kept a while for watchers";
    run_for(ended, 1500);
    EXPECT_TRUE(ended.hub.rooms.empty());
}

TEST(RoomCode, CodesAreThreeSyllablesOfDistinctLettersInAnyCase) {
    // A fixed start makes the codes the same on each run. The generator has to advance this value,
    // or 2000 calls would give one code.
    std::uint64_t random = 5;
    std::set<std::string> seen;
    for (int i = 0; i < 2000; ++i) {
        const std::string code = random_room_code(random);
        ASSERT_EQ(code.size(), 6u);
        // A generated code is already in normal form, so normalizing must leave it as it is.
        EXPECT_EQ(normal_room_code(code), code);
        seen.insert(code);
    }
    // Leaves room for up to 9 chance repeats.
    EXPECT_GT(seen.size(), 1990u);
    // An empty second string means the text is refused.
    const std::pair<const char*, const char*> cases[] = {
        {"kobari", "KOBARI"}, {"KoBaRi", "KOBARI"}, {"KOBAR", ""}, {"KOBARII", ""},
        {"KOCARI", ""},  // C sounds like K
        {"OKBARI", ""},  // a vowel where a consonant goes
        {"KOBAR1", ""},
    };
    for (const auto& [text, code] : cases) EXPECT_EQ(normal_room_code(text), code) << text;
}

TEST(RoomCode, AddressesOfRoomsParseOrSayWhatIsWrong) {
    struct Case {
        const char* text;
        const char* host;
        // 8000 is also what an address without a port gets.
        int port;
        const char* code;
        // Empty when the text must parse, otherwise a part of the reason. The host, port and code
        // of a failing row are not looked at.
        const char* why;
    };
    const Case cases[] = {
        {"ws://127.0.0.1:8000/kobari", "127.0.0.1", 8000, "KOBARI", ""},
        {"ws://example.org", "example.org", 8000, "", ""},
        {"ws://[::1]:9000/ZUZUZU", "::1", 9000, "ZUZUZU", ""},
        {"ws://host:8000/", "host", 8000, "", ""},
        {"http://host:8000", "", 0, "", "ws://"},
        {"ws://:8000", "", 0, "", "no host"},
        {"ws://host:0", "", 0, "", "1 to 65535"},
        {"ws://host:80x", "", 0, "", "1 to 65535"},
        {"ws://host:8000/KOBARIS", "", 0, "", "not a room code"},
        {"ws://ho st", "", 0, "", "character"},
    };
    for (const Case& c : cases) {
        RoomAddress a;
        std::string why;
        const bool ok = parse_room_address(c.text, a, why);
        EXPECT_EQ(ok, *c.why == 0) << c.text << ": " << why;
        if (ok) {
            EXPECT_EQ(a.host, c.host);
            EXPECT_EQ(a.port, c.port);
            EXPECT_EQ(a.code, c.code);
        } else {
            EXPECT_NE(why.find(c.why), std::string::npos) << c.text << ": " << why;
        }
    }
}

TEST(Room, TheInputDelayCoversTheLargestRoundTrip) {
    struct Case {
        std::vector<std::uint32_t> round_trips;
        int delay;
    };
    // The rows fit the largest round trip divided by 10, rounded up, plus 2: 101 gives 11 + 2 = 13
    // and 200 gives 20 + 2 = 22, whatever the smaller ones are. 5000 would give 502 and is held at
    // kMaxDelay.
    const Case cases[] = {
        {{}, 2},            // nothing measured
        {{1, 3}, 3},        // a LAN
        {{100, 100}, 12},   // the benchmark's link
        {{100}, 12},        // alone: its own round trip
        {{200, 20}, 22},    // the far one waits for its own events too
        {{101, 99, 50}, 13},
        {{5000}, kMaxDelay},
    };
    for (const Case& c : cases) EXPECT_EQ(choose_delay(c.round_trips), c.delay) << ::testing::PrintToString(c.round_trips);
}

}  // namespace
