#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/scripted_session.h"
#include "temp_folder.h"

using namespace scripted;

namespace {

constexpr const char* kReplay = "session.replay";

// Two people by keys: names, a few turns, on through the standings.
Script two_round_match() {
    Script k;
    k.at(kMenu).press("\r").wait(0.5).type("Al").press("\r").wait(0.3).type("Bo").press("\r");
    for (int round = 0; round < 2; ++round) {
        k.wait(round == 0 ? 3.75 : 5.0).press("q").wait(0.4).press("b").wait(0.6).press("w").wait(0.3).press("N");
        k.wait(4.0).press(" ", 4, 1.0);
    }
    return k.wait(2.0).quit_from_main_menu();
}

// Setup, save, a change, load, back, quit.
Script save_and_load() {
    Script k;
    k.at(kMenu).press(kDown).press("\r");
    k.press(kDown, 4).press(kRight).press(kDown, 9).press("\r");  // speed delay, Save Config
    k.press(kUp, 8).press(kRight).press(kDown, 9).press("\r");    // rounds, Load Config
    return k.press(kDown).press("\r").quit_from_main_menu();
}

std::string file_of(const std::vector<ReplayRecord>& records) {
    std::string f(kReplayMagic);
    for (const ReplayRecord& r : records) f += encode_record(r);
    return f;
}

int count(const std::string& text, const std::string& part) {
    int n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

}  // namespace

class ReplayTest : public TempFolderTest {
protected:
    std::string record_match() {
        Settings s;
        s.rounds = 2;
        write_file(s.file());
        const Ended ended = record(two_round_match(), 40000.5, kReplay);
        EXPECT_EQ(ended.status, 0) << ended.output;
        return read_file(kReplay);
    }
};

TEST_F(ReplayTest, ARecordedSessionChecksOnTheTwinRoundByRound) {
    const std::string bytes = record_match();
    const i16 s1 = game.cycle_score[1], s2 = game.cycle_score[2];
    ASSERT_EQ(s1 + s2, 2) << "one point a round";

    const Ended checked = check(bytes);
    EXPECT_EQ(checked.status, 0) << checked.output;
    EXPECT_EQ(count(checked.output, ", match\n"), 2) << checked.output;
    const std::string last = "round 2, ";
    ASSERT_NE(checked.output.find(last), std::string::npos) << checked.output;
    const std::string scores = " " + std::to_string(s1) + " " + std::to_string(s2) + " 0 0, match";
    EXPECT_NE(checked.output.find(scores, checked.output.find(last)), std::string::npos)
        << "the recorded scores are the game's: " << checked.output;
    EXPECT_NE(checked.output.find("end of the session at"), std::string::npos) << checked.output;
    EXPECT_TRUE(checked.output.ends_with("replay ok\n")) << checked.output;
}

// What the game was given, changed in one place, is found where it first shows.
TEST_F(ReplayTest, ARecordingThatNoLongerFitsDiverges) {
    const std::string bytes = record_match();
    const std::vector<ReplayRecord> good = records_of(bytes);
    std::string faster;
    struct Case {
        const char* name;
        std::function<void(std::vector<ReplayRecord>&)> change;
        const char* where;
    };
    const std::vector<Case> cases = {
        {"a steering key left out",
         [](std::vector<ReplayRecord>& rs) {
             for (auto it = rs.begin(); it != rs.end(); ++it)
                 if (it->kind == RecordKind::Key && it->text == "q") {
                     rs.erase(it);
                     return;
                 }
         },
         "replay diverged at round 1"},
        {"another seed",
         [](std::vector<ReplayRecord>& rs) {
             for (ReplayRecord& r : rs)
                 if (r.kind == RecordKind::Seed) r.seed += 1;
         },
         "replay diverged at round 1"},
        {"another speed in the settings",
         [&faster](std::vector<ReplayRecord>& rs) {
             for (ReplayRecord& r : rs)
                 if (r.kind == RecordKind::SettingsRead) {
                     faster = std::string(r.text);
                     faster.replace(faster.find("\r\n100,"), 6, "\r\n90,");
                     r.text = faster;
                 }
         },
         "replay diverged at round 1"},
        {"the last round's scores",
         [](std::vector<ReplayRecord>& rs) {
             for (auto it = rs.rbegin(); it != rs.rend(); ++it)
                 if (it->kind == RecordKind::Checkpoint) {
                     ++it->scores[0];
                     return;
                 }
         },
         "replay diverged at round 2"},
    };
    for (const Case& c : cases) {
        std::vector<ReplayRecord> changed = good;
        c.change(changed);
        const Ended checked = check(file_of(changed));
        EXPECT_EQ(checked.status, 1) << c.name << ": " << checked.output;
        EXPECT_NE(checked.output.find(c.where), std::string::npos) << c.name << ": " << checked.output;
        EXPECT_EQ(count(checked.output, "replay ok"), 0) << c.name;
    }
}

TEST_F(ReplayTest, PlaybackNeverTouchesTheSettingsFile) {
    write_file(Settings{}.file());
    ASSERT_EQ(record(save_and_load(), 1234.5, kReplay).status, 0);
    const std::string bytes = read_file(kReplay);
    const std::vector<ReplayRecord> records = records_of(bytes);
    int reads = 0, saves = 0;
    for (const ReplayRecord& r : records) {
        reads += r.kind == RecordKind::SettingsRead;
        saves += r.kind == RecordKind::SettingsSaved;
    }
    ASSERT_EQ(reads, 2) << "start-up and Load Config";
    ASSERT_EQ(saves, 1);

    // Other settings on disk, a day old: a replay that read them would diverge.
    Settings other;
    other.speed = 250;
    write_file(other.file());
    struct stat before{};
    ASSERT_EQ(stat(kSettingsFileName, &before), 0);
    const std::filesystem::file_time_type old = std::filesystem::last_write_time(kSettingsFileName) -
                                                std::chrono::hours(24);
    std::filesystem::last_write_time(kSettingsFileName, old);

    const Ended checked = check(bytes);
    EXPECT_EQ(checked.status, 0) << checked.output;
    EXPECT_EQ(read_file(), other.file());
    EXPECT_EQ(std::filesystem::last_write_time(kSettingsFileName), old);
    EXPECT_FALSE(std::filesystem::exists(std::string(kSettingsFileName) + ".new"));

    std::filesystem::remove(kSettingsFileName);
    EXPECT_EQ(check(bytes).status, 0) << "no file needed at all";
    EXPECT_FALSE(std::filesystem::exists(kSettingsFileName));
}

// A settings failure is part of the session: it plays back where none would happen.
TEST_F(ReplayTest, SettingsFailuresPlayBackAsRecorded) {
    // No file at start-up.
    ASSERT_EQ(record({}, 1.0, kReplay).status, 1);
    EXPECT_NE(headless::fatal_text().find("File not found"), std::string::npos);
    write_file(Settings{}.file());
    Ended checked = check(read_file(kReplay));
    EXPECT_EQ(checked.status, 0) << checked.output;
    EXPECT_NE(headless::fatal_text().find("File not found"), std::string::npos) << "as recorded";

    // A save onto a full disk: the report waits for a key.
    static const SettingsDisk full_disk = {real_settings_disk.read,
                                           [](const std::string&, const std::string&) -> std::string {
                                               return "Disk full";
                                           }};
    Script save;
    save.at(kMenu).press(kDown).press("\r").press(kDown, 13).press("\r").wait(1).press(" ");
    ASSERT_EQ(record(save, 2.0, kReplay, &full_disk).status, 1);
    const std::string report = headless::fatal_text();
    EXPECT_NE(report.find("Disk full"), std::string::npos) << report;
    checked = check(read_file(kReplay));
    EXPECT_EQ(checked.status, 0) << checked.output;
    EXPECT_EQ(headless::fatal_text(), report);
    EXPECT_EQ(read_file(), Settings{}.file());
}

TEST_F(ReplayTest, KeysTypedDuringPlaybackDoNotReachTheGame) {
    const std::string bytes = record_match();
    Script hammering;
    for (double t = 1; t < 60; t += 0.7) hammering.at(t).press("\x1b").press("q").press(" ").press(kRight);
    const Ended checked = check(bytes, hammering);
    EXPECT_EQ(checked.status, 0) << checked.output;
}

TEST_F(ReplayTest, AnotherVersionOrACutOffRecordingStillPlaysAsFarAsItGoes) {
    const std::string bytes = record_match();
    std::vector<ReplayRecord> older = records_of(bytes);
    older.front().game_version = "0.9";
    Ended checked = check(file_of(older));
    EXPECT_EQ(checked.status, 0) << checked.output;
    EXPECT_TRUE(checked.output.starts_with("replay recorded by Strandor 0.9; this is Strandor 1.0")) << checked.output;

    // A session killed after its first round: everything up to there is checked.
    std::vector<ReplayRecord> killed = records_of(bytes);
    while (killed.back().kind != RecordKind::Checkpoint) killed.pop_back();
    killed.pop_back();
    while (killed.back().kind != RecordKind::Checkpoint) killed.pop_back();
    checked = check(file_of(killed));
    EXPECT_EQ(checked.status, 0) << checked.output;
    EXPECT_EQ(count(checked.output, ", match\n"), 1) << checked.output;
    EXPECT_NE(checked.output.find("without the end of the session"), std::string::npos) << checked.output;
}
