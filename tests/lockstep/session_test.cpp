// Whole online sessions of 2 to 4 headless machines on a lossy network: they
// must all record the same replay, and that replay must check.
#include <gtest/gtest.h>

#include "lockstep/peers.h"
#include "lockstep/session_script.h"
#include "platform/online/protocol.h"

namespace {

using namespace scripted;

// Who presses what: the keys of a session that one keyboard would have,
// dealt out over the players in turn, so every machine's keys count.
struct Dealer {
    std::vector<PeerPlan>& plans;
    int next = 0;
    std::vector<bool> gone;  // a player that left gets no more keys

    void press(double at, const std::string& key) {
        const int n = static_cast<int>(plans.size());
        for (int tries = 0; tries < n; ++tries) {
            const int k = next++ % n;
            PeerPlan& p = plans[static_cast<std::size_t>(k)];
            if (p.watcher || gone[static_cast<std::size_t>(k)] || (p.vanish_at > 0 && at >= p.vanish_at - 1)) continue;
            p.keys.presses.push_back({at, key});
            return;
        }
    }
    void deal(const Script& s) {
        for (const Press& p : s.presses) press(p.at, p.key);
    }
};

double first_round(int players) {
    double play = 0;
    whole_session(players, play);
    return play;
}

// `watchers` come after the players.
std::vector<PeerPlan> plans_for(int players, int watchers = 0, double vanish = 0, int who = -1) {
    std::vector<PeerPlan> plans(static_cast<std::size_t>(players + watchers));
    for (int i = 0; i < players + watchers; ++i) {
        plans[static_cast<std::size_t>(i)].name = "P" + std::to_string(i + 1);
        plans[static_cast<std::size_t>(i)].watcher = i >= players;
    }
    if (who >= 0) plans[static_cast<std::size_t>(who)].vanish_at = vanish;
    Dealer d{plans, 0, std::vector<bool>(plans.size())};
    double play = 0;
    d.deal(whole_session(players, play));
    for (PeerPlan& p : plans) {
        if (p.watcher) continue;
        if (p.vanish_at == 0 || p.vanish_at > play + 5) steer(p.keys, play);
        std::stable_sort(p.keys.presses.begin(), p.keys.presses.end(),
                         [](const Press& a, const Press& b) { return a.at < b.at; });
    }
    return plans;
}

Settings settings_for(int players) {
    Settings s;
    for (int i = 0; i < 4; ++i) s.modes[i] = i < players ? 1 : 0;
    s.rounds = 5;
    return s;
}

const SimConditions kRough{3, 2, 0.10, 0.05, 0.05};

int count(const std::string& replay, RecordKind kind) {
    int n = 0;
    for (const ReplayRecord& r : records_of(replay)) n += r.kind == kind;
    return n;
}

std::string records(const std::string& replay) {
    std::string text;
    for (const ReplayRecord& r : records_of(replay)) {
        text += static_cast<char>(r.kind);
        if (r.kind == RecordKind::Key) text += r.text[0] ? std::string(r.text) : "^" + std::string(1, r.text[1]);
        if (r.kind == RecordKind::Checkpoint || r.kind == RecordKind::End)
            text += "@" + std::to_string(r.time / 9100);
        text += ' ';
    }
    return text;
}

std::string describe(const SessionRun& run) {
    std::string text = records(run.peers.empty() ? "" : run.peers[0].replay) + "\n";
    text += "D " + std::to_string(run.delay) + ", " + std::to_string(run.ms) + " ms";
    for (std::size_t i = 0; i < run.peers.size(); ++i)
        text += "\npeer " + std::to_string(i + 1) + ": status " + std::to_string(run.peers[i].status) + ", " +
                std::to_string(run.peers[i].replay.size()) + " bytes; " + run.peers[i].errors;
    return text;
}

// The replay checks as --check checks it, to the end the recording has
// (one that ended with the session's end checks as a closed window's).
void expect_checks(const std::string& replay) {
    const Ended checked = check(replay);
    EXPECT_EQ(checked.status, 0) << checked.output;
    EXPECT_NE(checked.output.find("end of the session at"), std::string::npos) << checked.output;
    EXPECT_EQ(checked.output.find("differ"), std::string::npos) << checked.output;
}

class WholeSession : public ::testing::TestWithParam<int> {};

// The three-player session has a watcher too: it plays the same game.
TEST_P(WholeSession, EveryMachineRecordsTheSameReplayAndItChecks) {
    const int players = GetParam();
    const int watchers = players == 3 ? 1 : 0;
    const SessionRun run =
        run_session(plans_for(players, watchers), settings_for(players), kRough, 120000, 7 + players);
    ASSERT_EQ(run.peers.size(), static_cast<std::size_t>(players + watchers));
    for (std::size_t i = 0; i < run.peers.size(); ++i) {
        EXPECT_EQ(run.peers[i].status, 0) << describe(run);
        EXPECT_EQ(run.peers[i].replay, run.peers[0].replay) << "peer " << i + 1 << "\n" << describe(run);
        EXPECT_EQ(run.peers[i].left_settings, i == 0) << "only the host's folder has a settings file";
    }
    const std::string& replay = run.peers[0].replay;
    EXPECT_GE(count(replay, RecordKind::Checkpoint), 3) << describe(run);
    EXPECT_EQ(count(replay, RecordKind::SettingsSaved), 1);
    EXPECT_EQ(count(replay, RecordKind::SettingsRead), 2);
    expect_checks(replay);
}

INSTANTIATE_TEST_SUITE_P(Players, WholeSession, ::testing::Values(2, 3, 4));

// The host pauses twice in the first round; the guest's Pause key goes on,
// then its Space. That round lasts about 0.6 s: both pauses reach every
// machine well inside it, whatever input delay the room chose. A pause changes nothing the game does: the replay is the
// same and checks.
TEST(Pause, AnyPlayerPausesEveryMachineAndAnyPlayersKeyGoesOn) {
    std::vector<PeerPlan> plans = plans_for(2);
    plans[0].pauses_at = {0.2, 0.32};
    plans[1].resume_after_ms = 700;
    const SessionRun run = run_session(plans, settings_for(2), kRough, 120000, 5);
    ASSERT_EQ(run.peers.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(run.peers[i].status, 0) << describe(run);
        EXPECT_NE(run.peers[i].errors.find("held by pause 1 at"), std::string::npos) << describe(run);
        EXPECT_NE(run.peers[i].errors.find("held by pause 2 at"), std::string::npos) << describe(run);
        EXPECT_EQ(run.peers[i].errors.find("held by pause 3"), std::string::npos) << describe(run);
    }
    // Held at the same moment of the game on both.
    EXPECT_EQ(run.peers[1].errors, run.peers[0].errors);
    EXPECT_EQ(run.peers[1].replay, run.peers[0].replay) << describe(run);
    EXPECT_GE(count(run.peers[0].replay, RecordKind::Checkpoint), 3) << describe(run);
    expect_checks(run.peers[0].replay);
}

TEST(Drops, APlayerWhoLeavesInARoundBecomesTheComputersCycleOnEveryMachine) {
    // The third player's machine hangs just after the first countdown: the
    // others wait for it, say so, and the room drops it after 3 s.
    const double vanish = first_round(3) + 4.2;
    std::vector<PeerPlan> plans = plans_for(3, 0, vanish, 2);
    plans[2].freeze = true;
    const SessionRun run = run_session(plans, settings_for(3), kRough, 120000, 21);
    ASSERT_EQ(run.peers.size(), 3u);
    EXPECT_EQ(run.peers[2].status, -1) << describe(run);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(run.peers[i].status, 0) << describe(run);
        EXPECT_NE(run.peers[i].errors.find("note: waiting for P3\n"), std::string::npos) << describe(run);
        EXPECT_NE(run.peers[i].errors.find("note: P3 left: the computer steers cycle 3\n"), std::string::npos)
            << describe(run);
    }
    EXPECT_EQ(run.peers[1].replay, run.peers[0].replay) << describe(run);
    const std::string& replay = run.peers[0].replay;
    // Handed over where it dropped, and again at each later round's start.
    EXPECT_GE(count(replay, RecordKind::Computer), 2) << describe(run);
    EXPECT_GE(count(replay, RecordKind::Checkpoint), 3) << describe(run);
    expect_checks(replay);
}

TEST(Drops, TheHostLeavingEndsTheSessionEverywhereAndEveryReplayChecks) {
    const SessionRun run = run_session(plans_for(3, 0, kMenu + 3, 0), settings_for(3), kRough, 60000, 33);
    ASSERT_EQ(run.peers.size(), 3u);
    for (int i = 1; i < 3; ++i) {
        EXPECT_EQ(run.peers[i].status, 1) << describe(run);
        EXPECT_NE(run.peers[i].errors.find("the session ended: the host left (at tick "), std::string::npos)
            << describe(run);
        EXPECT_EQ(run.peers[i].replay, run.peers[1].replay) << describe(run);
    }
    expect_checks(run.peers[1].replay);
}

// Nobody waits for a save's result: one the host's disk refuses ends the
// session on every machine with the host's report, and what each machine
// recorded up to there checks.
TEST(Disk, ASaveTheHostsDiskRefusesEndsTheSessionEverywhereWithItsReport) {
    std::vector<PeerPlan> plans = plans_for(2);
    plans[0].break_disk_at = kMenu;
    const SessionRun run = run_session(plans, settings_for(2), kRough, 60000, 51);
    ASSERT_EQ(run.peers.size(), 2u);
    const std::string said = "strandor: the session ended: the host's settings could not be saved: ";
    std::string line;
    for (const PeerResult& p : run.peers) {
        EXPECT_EQ(p.status, 1) << describe(run);
        const std::size_t at = p.errors.find(said);
        ASSERT_NE(at, std::string::npos) << describe(run);
        const std::string this_line = p.errors.substr(at, p.errors.find('\n', at) - at);
        EXPECT_GT(this_line.size(), said.size()) << "the report itself";
        if (line.empty()) line = this_line;
        EXPECT_EQ(this_line, line);
        EXPECT_EQ(count(p.replay, RecordKind::SettingsSaved), 1) << describe(run);
        expect_checks(p.replay);
    }
}

TEST(Desync, APlantedDifferenceStopsEveryMachineNamingTheTick) {
    std::vector<PeerPlan> plans = plans_for(3);
    const double plant = kMenu + 2.13;
    plans[1].plant_at = plant;
    const SessionRun run = run_session(plans, settings_for(3), kRough, 60000, 45);
    ASSERT_EQ(run.peers.size(), 3u);
    const auto planted = static_cast<std::int64_t>(plant * 100);
    // The first hash at or after the change.
    const std::int64_t named = (planted + online::kHashEvery - 1) / online::kHashEvery * online::kHashEvery;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(run.peers[i].status, 1) << describe(run);
        EXPECT_NE(run.peers[i].errors.find("out of step at tick " + std::to_string(named)), std::string::npos)
            << describe(run);
        // Within 50 ticks, D and a round trip of the change (at most 100 ms here).
        const std::vector<ReplayRecord> records = records_of(run.peers[i].replay);
        ASSERT_FALSE(records.empty());
        ASSERT_EQ(records.back().kind, RecordKind::End);
        EXPECT_LE(records.back().time / online::kTickUnits, planted + online::kHashEvery + run.delay + 10)
            << describe(run);
    }
    // The machines without the fault recorded what they played.
    expect_checks(run.peers[0].replay);
    expect_checks(run.peers[2].replay);
}

}  // namespace
