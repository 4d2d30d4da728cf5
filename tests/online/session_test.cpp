// Whole sessions of the room and 2 to 4 peers (and a watcher) on the
// in-process network, on a virtual clock.
#include <gtest/gtest.h>

#include <algorithm>

#include "online/sim_session.h"

using namespace online;

namespace {

// Half a minute of game time, at 10 ms a tick.
constexpr std::int64_t kTicks = 3000;
const SimConditions kClean{5, 0, 0, 0, 0};
const SimConditions kBad{30, 15, 0.10, 0.05, 0.05};  // delay, jitter, loss, duplicates, reordering

// Equal lists, or where they part.
template <class T>
::testing::AssertionResult same(const std::vector<T>& a, const std::vector<T>& b) {
    // The common part is compared first, then the lengths: {1, 2, 3} against {1, 2} has n = 2, no
    // difference up to there, and is reported as 3 against 2 with 3 as the next.
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i)
        if (!(a[i] == b[i]))
            return ::testing::AssertionFailure() << "they part at " << i << ": " << ::testing::PrintToString(a[i])
                                                 << " against " << ::testing::PrintToString(b[i]);
    // Only with unequal sizes is an element at n read, and then the longer list has one.
    if (a.size() != b.size())
        return ::testing::AssertionFailure() << "one is longer: " << a.size() << " against " << b.size() << ", next "
                                             << ::testing::PrintToString(a.size() > n ? a[n] : b[n]);
    return ::testing::AssertionSuccess();
}

// The events a machine took before `tick`.
std::vector<SeatEvent> before(const std::vector<SeatEvent>& stream, std::int64_t tick) {
    // Machines stop at different ticks, so their streams are cut at a common one before they are
    // compared. Events at `tick` itself are left out.
    std::vector<SeatEvent> out;
    for (const SeatEvent& e : stream)
        if (e.tick < tick) out.push_back(e);
    return out;
}

// The events of one seat its players pressed, as the stream has them.
std::vector<Pressed> of_seat(const std::vector<SeatEvent>& stream, int seat) {
    // A Dropped event bears the seat's number too, but no player pressed it, so it is passed over.
    std::vector<Pressed> out;
    for (const SeatEvent& e : stream)
        if (e.seat == seat && e.event.kind != EventKind::Dropped) out.push_back({e.tick, e.event});
    return out;
}

// A press is recorded with the tick it was stamped for, which may lie ahead of what the machine
// has played. Cutting here and in before() at the same tick keeps the two lists comparable.
std::vector<Pressed> pressed_before(const SimMachine& m, std::int64_t tick) {
    std::vector<Pressed> out;
    for (const Pressed& p : m.pressed)
        if (p.tick < tick) out.push_back(p);
    return out;
}

std::vector<SeatEvent> drops(const std::vector<SeatEvent>& stream) {
    std::vector<SeatEvent> out;
    for (const SeatEvent& e : stream)
        if (e.event.kind == EventKind::Dropped) out.push_back(e);
    return out;
}

// `m.tick` is the next tick to take, so reaching `tick` means that all before it are taken, just
// the part before() keeps. A machine no longer pumped would never get there and is not waited for;
// nor is a watcher, which may lag.
bool all_reached(const SimSession& s, std::int64_t tick) {
    for (const SimMachine& m : s.machines)
        if (m.pumping && !m.watcher && m.tick < tick) return false;
    return true;
}

SimSessionOptions options(int players, SimConditions net, std::uint64_t seed) {
    SimSessionOptions o;
    o.players = players;
    o.up = o.down = net;
    o.seed = seed;
    return o;
}

// Every machine took the same events, each player's own exactly once at the
// tick it was stamped for, and every game used the host's disk answers.
void expect_one_stream(const SimSession& s, std::int64_t through) {
    const SimMachine& host = s.machines.front();
    const std::vector<SeatEvent> reference = before(host.stream, through);
    for (std::size_t i = 0; i < s.machines.size(); ++i) {
        const SimMachine& m = s.machines[i];
        EXPECT_TRUE(same(before(m.stream, through), reference)) << "machine " << i + 1;
        EXPECT_EQ(m.answers.size(), host.answers.size()) << "machine " << i + 1;
        // Only up to the shorter list: a differing count is reported above and must not lead to a
        // read past the end.
        for (std::size_t k = 0; k < std::min(m.answers.size(), host.answers.size()); ++k)
            EXPECT_TRUE(m.answers[k].kind == host.answers[k].kind && m.answers[k].bytes == host.answers[k].bytes)
                << "machine " << i + 1 << ", disk answer " << k;
        // Each player's presses are looked for in the host's stream. One that is lost, doubled or
        // moved to another tick makes the lists differ. A watcher presses nothing, so it has no
        // such list.
        if (!m.watcher) {
            EXPECT_TRUE(same(of_seat(reference, m.peer.session.seat), pressed_before(m, through))) << "machine " << i + 1;
        }
    }
}

struct NetCase {
    const char* name;
    int players;
    SimConditions net;
};

TEST(Session, EveryPeerTakesTheSameEventsAtTheirTicksOnAnyLink) {
    const NetCase cases[] = {
        {"two players, clean link", 2, kClean},
        {"two players, bad link", 2, kBad},
        {"three players, bad link", 3, kBad},
        {"four players, bad link", 4, kBad},
    };
    for (const NetCase& c : cases) {
        SCOPED_TRACE(c.name);
        SimSession s;
        // The seeds are 13, 13, 14 and 15: the two cases with two players share one and differ in
        // the link.
        sim_session_begin(s, options(c.players, c.net, 11 + c.players));
        sim_session_start(s);
        ASSERT_TRUE(sim_session_run(s, 200000, [&] { return all_reached(s, kTicks); })) << sim_session_describe(s);
        expect_one_stream(s, kTicks);
        // With few presses or pauses the comparison above would prove little, so the run must have
        // had enough of both. The four disk answers are the start's read and three later ones.
        std::size_t pressed = 0;
        std::int64_t pauses = 0;
        for (const SimMachine& m : s.machines) pressed += m.pressed.size();
        for (const SimMachine& m : s.machines) pauses = std::max(pauses, m.pauses);
        EXPECT_GT(pressed, 500u);
        EXPECT_GT(pauses, 2);
        EXPECT_EQ(s.machines.front().answers.size(), 4u);
        if (c.net.loss > 0) {
            // The bad link has to have been bad in fact, or the case would say no more than the
            // clean one.
            EXPECT_GT(s.net.lost, 1000u);
            EXPECT_GT(s.net.duplicated, 500u);
        }
        // D from the lobby's round trips (two ways of 30 ms, with jitter): 8 or 9.
        const int d = s.machines.front().peer.session.delay;
        if (c.net.delay_ms == 30) {
            EXPECT_TRUE(d >= 8 && d <= 10) << d;
        }
    }
}

TEST(Session, AGuestThatLeavesIsDroppedAtOneTickOnEveryMachine) {
    for (const bool by_silence : {false, true}) {
        SCOPED_TRACE(by_silence ? "it falls silent" : "its link closes");
        SimSession s;
        sim_session_begin(s, options(4, kBad, by_silence ? 21 : 22));
        sim_session_start(s);
        ASSERT_TRUE(sim_session_run(s, 60000, [&] { return all_reached(s, 1200); })) << sim_session_describe(s);
        // Index 2 is seat 3. No machine is added after this, so the reference stays good.
        SimMachine& gone = s.machines[2];
        // No longer pumped, it neither plays on nor holds up all_reached.
        gone.pumping = false;
        // A frozen connection stays open, so the room has only the silence to go by; a closed one
        // it can see at once.
        if (by_silence) sim_connection(gone.link).frozen = true;
        else link_close(gone.link);
        const std::int64_t left_ms = s.now;
        ASSERT_TRUE(sim_session_run(s, 200000, [&] { return all_reached(s, kTicks); })) << sim_session_describe(s);
        const std::vector<SeatEvent> dropped = drops(s.machines[0].stream);
        ASSERT_EQ(dropped.size(), 1u);
        EXPECT_EQ(dropped[0].seat, 3);
        EXPECT_EQ(dropped[0].event, (Event{EventKind::Dropped, 3}));
        const std::int64_t x = dropped[0].tick;
        EXPECT_GE(x, gone.tick) << "the dropped machine had not reached the tick of its drop";
        // What the machine played before it left has to be the beginning of what the host played.
        EXPECT_TRUE(same(before(gone.stream, gone.tick), before(s.machines[0].stream, gone.tick)));
        // The tick of the drop is the border: with x = 1210 a press stamped 1209 must be in the
        // stream and one stamped 1212 must not.
        EXPECT_TRUE(same(of_seat(s.machines[0].stream, 3), pressed_before(gone, x)));
        for (const int i : {0, 1, 3}) {
            EXPECT_TRUE(same(before(s.machines[i].stream, kTicks), before(s.machines[0].stream, kTicks))) << "machine " << i + 1;
            EXPECT_TRUE(same(of_seat(before(s.machines[i].stream, kTicks), s.machines[i].peer.session.seat),
                             pressed_before(s.machines[i], kTicks)));
            if (by_silence) {
                EXPECT_TRUE(s.machines[i].saw_stalled) << "machine " << i + 1 << " was told whom the room waits for";
            }
        }
        // A closed link drops at once; silence after the room heard nothing for 3 s.
        const std::int64_t took = s.machines[0].dropped_ms - left_ms;
        if (by_silence) {
            EXPECT_TRUE(took >= 3000 && took < 3500) << took;
        } else {
            EXPECT_LT(took, 500);
        }
    }
}

TEST(Session, TheHostLeavingEndsEveryMachineAtOneTick) {
    SimSession s;
    sim_session_begin(s, options(3, kBad, 31));
    sim_session_start(s);
    ASSERT_TRUE(sim_session_run(s, 60000, [&] { return all_reached(s, 1500); }));
    SimMachine& host = s.machines[0];
    host.pumping = false;
    link_close(host.link);
    ASSERT_TRUE(sim_session_run(s, 20000, [&] { return s.machines[1].ended && s.machines[2].ended; }));
    const SimMachine& a = s.machines[1];
    const SimMachine& b = s.machines[2];
    EXPECT_EQ(a.peer.end.text, "the host left");
    // An end with a tick stops the guests at the same point of the game, not whenever the news
    // reaches each of them.
    ASSERT_TRUE(a.peer.end.at_tick);
    EXPECT_EQ(b.peer.end, a.peer.end);
    const std::int64_t x = a.peer.end.tick;
    EXPECT_GE(x, host.tick);
    EXPECT_EQ(a.tick, x) << "it played to the start of the end's tick";
    EXPECT_EQ(b.tick, x);
    // The whole streams this time, without a cut, as both stopped at the same tick.
    EXPECT_TRUE(same(a.stream, b.stream));
    EXPECT_TRUE(same(before(host.stream, host.tick), before(a.stream, host.tick)));
    // Seat 1 is the host. Its presses stamped before x count even where it left before playing
    // them itself.
    EXPECT_TRUE(same(of_seat(a.stream, 1), pressed_before(host, x)));
}

TEST(Session, APlantedFaultEndsTheSessionWithinFiftyTicksAndDAndARoundTrip) {
    // No reordering here: a held-back message may be late by more than a round trip.
    const SimConditions net{30, 15, 0.10, 0.05, 0};
    SimSession s;
    sim_session_begin(s, options(3, net, 41));
    sim_session_start(s);
    // A hash is taken at multiples of kHashEvery, so a fault from 1201 on first shows in the hash
    // of 1250, the tick the end's text names.
    s.machines[1].planted_from = 1201;  // just after a hash tick: the longest way to the next
    ASSERT_TRUE(sim_session_run(s, 60000, [&] {
        return std::all_of(s.machines.begin(), s.machines.end(), [](const SimMachine& m) { return m.ended; });
    }));
    const int d = s.machines[0].peer.session.delay;
    const std::int64_t round_trip = 2 * (net.delay_ms + net.jitter_ms);
    // A lost message goes again with the next one, 10 or 20 ms later.
    const std::int64_t bound = (kHashEvery + d) * 10 + round_trip + 3 * kPeerResendMs;
    for (const SimMachine& m : s.machines) {
        EXPECT_EQ(m.peer.end.text, "out of step at tick 1250");
        // Without a tick for the end each machine stops when the word arrives, so they may stop at
        // different ticks, within the limit below.
        EXPECT_FALSE(m.peer.end.at_tick);
        EXPECT_LE(m.ended_ms - s.machines[1].planted_ms, bound);
        EXPECT_LT(m.tick, 1250 + d + 2 * kHashEvery) << "no machine played on far";
    }
}

TEST(Session, AWatcherJoiningLateGetsTheWholeSessionFromItsStart) {
    for (const bool out_of_step : {false, true}) {
        SCOPED_TRACE(out_of_step ? "the watcher's game goes out of step" : "in step");
        SimSession s;
        sim_session_begin(s, options(3, kBad, out_of_step ? 52 : 51));
        sim_session_start(s);
        ASSERT_TRUE(sim_session_run(s, 60000, [&] { return all_reached(s, 1500); }));
        // The players are past tick 1500 by now, so the watcher has to be sent all of that from
        // tick 0 on.
        SimMachine& w = sim_session_add(s, true);
        // The next hash tick after 620 is 650, which the end's text must name.
        if (out_of_step) w.planted_from = 620;
        ASSERT_TRUE(sim_session_run(s, 200000, [&] { return all_reached(s, kTicks); })) << sim_session_describe(s);
        if (out_of_step) {
            // all_reached does not wait for watchers, so this one gets more time to come to its
            // fault.
            ASSERT_TRUE(sim_session_run(s, 20000, [&] { return w.ended; }));
            EXPECT_EQ(w.peer.end.text, "out of step at tick 650");
            // The last machine is the watcher itself, hence the end() - 1.
            EXPECT_TRUE(std::none_of(s.machines.begin(), s.machines.end() - 1, [](const SimMachine& m) { return m.peer.ended; }))
                << "the players play on";
            EXPECT_TRUE(same(before(w.stream, 620), before(s.machines[0].stream, 620)));
            continue;
        }
        // The host's leaving gives the session a last tick, so that the watcher's stream can be
        // compared whole.
        s.machines[0].pumping = false;
        link_close(s.machines[0].link);
        ASSERT_TRUE(sim_session_run(s, 200000, [&] {
            // The host is skipped: it is no longer pumped, so it is never marked as ended.
            return std::all_of(s.machines.begin() + 1, s.machines.end(), [](const SimMachine& m) { return m.ended; });
        }));
        const std::int64_t x = w.peer.end.tick;
        EXPECT_EQ(w.peer.session.seat, 0);
        EXPECT_EQ(w.peer.session.delay, s.machines[1].peer.session.delay);
        EXPECT_EQ(w.tick, x);
        EXPECT_TRUE(same(w.stream, s.machines[1].stream));
        EXPECT_TRUE(same(w.stream, s.machines[2].stream));
        EXPECT_EQ(w.answers.size(), s.machines[0].answers.size());
        for (std::size_t k = 0; k < w.answers.size(); ++k) EXPECT_EQ(w.answers[k].bytes, s.machines[0].answers[k].bytes);
    }
}

// A machine held by a wait (the host's disk answer or a late bundle on its
// way) declares its ticks as the session's schedule goes on, a little past
// the held bundles at most, so the others do not hold game time for it
// afterwards.
TEST(Session, AMachineHeldByItsOwnWaitDeclaresItsTicksAsTheScheduleGoesOn) {
    // No network here: the room's messages are handed to the peer directly, and what it wants to
    // send is read from its outbox.
    Peer p;
    peer_hello(p, Role::Join, "ABCDEF", "guest", "1.0.0", 0);
    ASSERT_TRUE(peer_receive(p, encode(RoomMessage{Session{0.5, 13, 2, {{1, "host"}, {2, "guest"}}}}), 0));
    Ticks held;
    held.count = 20;
    ASSERT_TRUE(peer_receive(p, encode(RoomMessage{held}), 0));
    ASSERT_EQ(peer_advance(p, 5, 0), Advance::Go);
    // The session's delay is 13, so taking tick 5 declares 5 + 13 = 18.
    ASSERT_EQ(p.declared, 18);
    // Schedule 5 gives the 18 already declared, so nothing is sent; 9 gives 9 + 13 = 22. At 40 the
    // sum would be 53, but the schedule counts only up to kPeerPaceBeyondHeld past the 20 held.
    struct Case {
        std::int64_t schedule, declared;
        bool told;
    } cases[] = {{5, 18, false}, {9, 22, true}, {40, 20 + kPeerPaceBeyondHeld + 13, true}};  // the last no further
    for (const Case& c : cases) {
        // Emptied first, so a message found below comes from this call.
        p.outbox.clear();
        peer_keep_pace(p, c.schedule, 30);
        EXPECT_EQ(p.declared, c.declared) << "schedule at tick " << c.schedule;
        ClientMessage sent;
        std::string why;
        const bool told = !p.outbox.empty() && decode_client(p.outbox.back(), sent, why) &&
                          std::holds_alternative<Inputs>(sent) && std::get<Inputs>(sent).declared == c.declared;
        EXPECT_EQ(told, c.told) << "schedule at tick " << c.schedule;
    }
    // A key pressed meanwhile goes to the first tick not yet declared complete.
    EXPECT_EQ(peer_press(p, {EventKind::Key, 'a'}), 20 + kPeerPaceBeyondHeld + 13);
}

}  // namespace
