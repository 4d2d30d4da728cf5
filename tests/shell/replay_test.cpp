#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/files/files.h"
#include "platform/machine/backend.h"
#include "platform/machine/game_time.h"
#include "platform/machine/test_seam.h"
#include "platform/replay/replay.h"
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

// What the game was given or showed, changed in one place, is found where it
// first shows.
TEST_F(ReplayTest, ARecordingThatNoLongerFitsDiverges) {
    const std::string match = record_match();
    write_file(Settings{}.file());
    ASSERT_EQ(record(save_and_load(), 1234.5, kReplay).status, 0);
    const std::string saving = read_file(kReplay);
    std::string faster, other_save;
    struct Case {
        const char* name;
        std::function<void(std::vector<ReplayRecord>&)> change;
        const char* where;
        const std::string* session = nullptr;  // the match unless named
    };
    const auto last_round = [](std::vector<ReplayRecord>& rs) -> ReplayRecord& {
        for (auto it = rs.rbegin(); it != rs.rend(); ++it)
            if (it->kind == RecordKind::Checkpoint) return *it;
        return rs.front();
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
        {"the last round's scores", [&](std::vector<ReplayRecord>& rs) { ++last_round(rs).scores[0]; },
         "replay diverged at round 2"},
        {"cycle 4's score alone", [&](std::vector<ReplayRecord>& rs) { ++last_round(rs).scores[3]; },
         "replay diverged at round 2"},
        {"the history hash alone", [&](std::vector<ReplayRecord>& rs) { last_round(rs).history ^= 1; },
         "a screen shown before this point differs"},
        {"the session's screen hash", [](std::vector<ReplayRecord>& rs) { rs.back().hash ^= 1; },
         "replay diverged at the end of the session"},
        {"every key left out",
         [](std::vector<ReplayRecord>& rs) {
             std::erase_if(rs, [](const ReplayRecord& r) { return r.kind == RecordKind::Key; });
         },
         "replay diverged at the main menu (poll "},
        {"no settings file at start-up",
         [](std::vector<ReplayRecord>& rs) {
             for (ReplayRecord& r : rs)
                 if (r.kind == RecordKind::SettingsRead) r.read_ok = false, r.text = "File not found";
         },
         "replay diverged at start-up (poll "},
        {"the bytes of a save",
         [&other_save](std::vector<ReplayRecord>& rs) {
             for (ReplayRecord& r : rs)
                 if (r.kind == RecordKind::SettingsSaved) {
                     other_save = std::string(r.text);
                     other_save[0] = other_save[0] == '1' ? '2' : '1';
                     r.text = other_save;
                 }
         },
         "diverged at the setup menu (poll ", &saving},
    };
    for (const Case& c : cases) {
        std::vector<ReplayRecord> changed = records_of(c.session ? *c.session : match);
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
    EXPECT_NE(checked.output.find("the recording stops after round 1 (poll "), std::string::npos) << checked.output;
    EXPECT_NE(checked.output.find("without the end of the session: checked that far"), std::string::npos)
        << checked.output;
    EXPECT_TRUE(checked.output.ends_with("replay ok\n")) << checked.output;

    // Killed before the first key: there was nothing to check, and it says so.
    std::vector<ReplayRecord> empty = records_of(bytes);
    while (empty.back().kind != RecordKind::SettingsRead) empty.pop_back();
    checked = check(file_of(empty));
    EXPECT_EQ(checked.status, 0) << checked.output;
    EXPECT_NE(checked.output.find("with no key, round or save in it: nothing was checked\nreplay ok\n"),
              std::string::npos)
        << checked.output;
}

namespace {

// The window started where nobody reads standard error: it opens just for a
// fatal report, which then waits for a key there.
bool report_window = false;
const Backend window_for_the_report = {
    headless_backend.advance, headless_backend.display_mode_changed, headless_backend.palette_written,
    headless_backend.tone_scheduled, [] { return report_window || headless_backend.has_screen(); },
    [](const std::string&) { return report_window = true; }, headless_backend.exit};

}  // namespace

TEST_F(ReplayTest, AReportInAWindowOpenedForItChecksOnTheTwinThatHasNone) {
    report_window = false;
    Script key;
    key.at(1.0).press(" ");
    ASSERT_EQ(record(key, 1.0, kReplay, nullptr, &window_for_the_report).status, 1);
    ASSERT_TRUE(report_window);
    const Ended checked = check(read_file(kReplay));
    EXPECT_EQ(checked.status, 0) << checked.output;
    EXPECT_TRUE(checked.output.ends_with("replay ok\n")) << checked.output;
    EXPECT_EQ(headless::screen_text(1, 1, 14), "File not found") << "shown as it was in the window";
}

// Signals are caught as the program catches them, for one test.
class ReplaySignalTest : public ReplayTest {
protected:
    void SetUp() override {
        ReplayTest::SetUp();
        catch_stop_signals();
    }
    void TearDown() override {
        for (const int s : {SIGTERM, SIGINT, SIGHUP, SIGXFSZ}) std::signal(s, SIG_DFL);
        ReplayTest::TearDown();
    }
};

namespace {

// Records `script` with SIGTERM landing `at` seconds in.
Ended record_stopped(const Script& script, double at) {
    fresh_twin();
    machine::test_seam.fixed_clock = 40000.5;
    std::string error;
    if (!start_recording(kReplay, kProgramVersion, true, error)) return {-1, error};
    headless::schedule_signal(static_cast<GameTime>(at * kUnitsPerSecond), SIGTERM);
    return run_session(script, 600 * kUnitsPerSecond);
}

}  // namespace

// Wherever the signal lands (the intro's tones, a name prompt, the
// countdown, a poll of play, after a round, the main menu), the moment it is
// stamped with is the moment playback looks for it.
TEST_F(ReplaySignalTest, AStopSignalAnywhereLeavesARecordingThatChecks) {
    Settings s;
    s.rounds = 2;
    write_file(s.file());
    for (const double at : {3.0, kMenu + 1.6, kMenu + 4.5, kMenu + 8.0, kMenu + 11.5, kMenu + 33.5}) {
        SCOPED_TRACE(at);
        ASSERT_EQ(record_stopped(two_round_match(), at).status, 0);
        const std::string bytes = read_file(kReplay);
        const std::vector<ReplayRecord> records = records_of(bytes);
        ASSERT_FALSE(records.empty());
        EXPECT_EQ(records.back().kind, RecordKind::End);
        EXPECT_EQ(records.back().reason, EndReason::Closed);
        const Ended checked = check(bytes);
        EXPECT_EQ(checked.status, 0) << checked.output;
        EXPECT_NE(checked.output.find("end of the session at"), std::string::npos) << checked.output;
        EXPECT_TRUE(checked.output.ends_with("replay ok\n")) << checked.output;
    }
}

// Watching, a request to end is the viewer leaving: at once, with status 0,
// in the middle of the session and at the note where a cut-off one stops.
// Checking, it cuts the check short, and the status says by what.
TEST_F(ReplaySignalTest, AStopSignalDuringPlaybackEndsItAtOnce) {
    const std::string bytes = record_match();
    std::vector<ReplayRecord> cut = records_of(bytes);
    cut.pop_back();
    const std::string cut_off = file_of(cut);
    const struct {
        const std::string* file;
        ReplayMode mode;
        double at;
        int signal, status;
        const char* says;
    } cases[] = {
        {&bytes, ReplayMode::Watching, kMenu + 8, SIGTERM, 0, ""},
        {&cut_off, ReplayMode::Watching, 60, SIGHUP, 0, ""},
        {&bytes, ReplayMode::Checking, kMenu + 8, SIGTERM, 128 + SIGTERM,
         "replay check interrupted by SIGTERM at round 1 (poll "},
        {&bytes, ReplayMode::Checking, kMenu - 1, SIGINT, 128 + SIGINT,
         "replay check interrupted by SIGINT at the main menu (poll "},
        {&cut_off, ReplayMode::Checking, kMenu + 14.5, SIGHUP, 128 + SIGHUP,
         "replay check interrupted by SIGHUP at round 2 (poll "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says);
        fresh_twin();
        std::string error;
        ASSERT_TRUE(start_playback_of(*c.file, "replay", c.mode, kProgramVersion, error)) << error;
        headless::schedule_signal(static_cast<GameTime>(c.at * kUnitsPerSecond), c.signal);
        ::testing::internal::CaptureStderr();
        ::testing::internal::CaptureStdout();
        const Ended ended = run_session({}, 3600 * kUnitsPerSecond);
        const std::string out = ::testing::internal::GetCapturedStdout();
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(ended.status, c.status) << out << said;
        EXPECT_LT(headless::now(), static_cast<GameTime>((c.at + 1) * kUnitsPerSecond)) << "at once";
        EXPECT_NE(out.find(c.says), std::string::npos) << out;
        EXPECT_EQ(said.find("diverged"), std::string::npos) << said;
        EXPECT_EQ(out.find("diverged"), std::string::npos) << out;
    }
}

// Nothing is ever recorded over but an earlier replay, and only when asked;
// what is refused is left as it was, and nothing waits on a FIFO.
TEST_F(ReplayTest, ARecordingReplacesNothingButAnEarlierReplayAndOnlyWhenAsked) {
    const std::string settings = Settings{}.file();
    const std::string earlier = record_match();
    const std::string exists = "the file exists; choose a new name, or add --overwrite to replace an earlier replay";
    ASSERT_EQ(mkfifo("fifo", 0644), 0);
    // A reader waits on it, so a write that got through would not block but show.
    const int reader = open("fifo", O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    std::filesystem::create_directory("folder");
    std::filesystem::create_symlink("nowhere", "broken");
    write_file("", "empty");
    const struct {
        const char* path;
        const std::string* before;  // what the file holds; nullptr: nothing or not a file
        bool overwrite;
        const char* error;          // "" when it records
    } cases[] = {
        {"new.replay", nullptr, false, ""},
        {kSettingsFileName, &settings, false, exists.c_str()},
        {kSettingsFileName, &settings, true, "it is not a replay, and --overwrite replaces nothing else"},
        {"empty", nullptr, true, "it is not a replay"},
        {kReplay, &earlier, false, exists.c_str()},
        {kReplay, &earlier, true, ""},
        {"/dev/null", nullptr, false, "it is not a regular file"},
        {"/dev/null", nullptr, true, "it is not a regular file"},
        {"fifo", nullptr, true, "it is not a regular file"},
        {"folder", nullptr, true, "it is not a regular file"},
        {"broken", nullptr, false, "a broken link is in its place"},
        {"no/such/folder.replay", nullptr, false, "No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + (c.overwrite ? " --overwrite" : ""));
        if (c.before) write_file(*c.before, c.path);
        std::string error;
        const bool recording = start_recording(c.path, kProgramVersion, c.overwrite, error);
        stop_replay();
        EXPECT_EQ(recording, !*c.error) << error;
        if (*c.error) {
            EXPECT_EQ(error.rfind(std::string("cannot record to ") + c.path + ": ", 0), 0u) << error;
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
            if (c.before) {
                EXPECT_EQ(read_file(c.path), *c.before);
            }
        } else {
            const std::string now = read_file(c.path);
            EXPECT_TRUE(now.starts_with(kReplayMagic));
            EXPECT_LT(now.size(), 40u) << "the header alone, nothing left of what was there";
        }
    }
    char got = 0;
    EXPECT_LE(read(reader, &got, 1), 0) << "nothing reached the FIFO";
    close(reader);
    EXPECT_EQ(read_file("empty"), "");
}

// A file-size limit or a full disk in the middle of a record: the game goes
// on to its own end, and the replay keeps every whole record before it, so
// it checks as far as it goes. In a child, which the limit binds alone.
TEST_F(ReplaySignalTest, AFileSizeLimitCutsTheRecordingAtItsLastWholeRecordAndTheGameGoesOn) {
    const std::string whole = record_match();
    std::size_t at = kReplayMagic.size(), cut = 0;
    for (ReplayRecord r; at < whole.size() / 2;) {
        cut = at;
        ReplayError e;
        ASSERT_TRUE(decode_record(whole, at, 1, r, e)) << e.what;
    }
    const std::size_t limit = cut + (at - cut) / 2;  // inside the record from `cut`
    ASSERT_LT(cut, limit);

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlimit fsize{limit, limit};
        const int err = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (setrlimit(RLIMIT_FSIZE, &fsize) != 0 || err < 0 || dup2(err, STDERR_FILENO) < 0) _exit(100);
        const Ended ended = record(two_round_match(), 40000.5, kReplay);
        _exit(ended.status == 0 ? 0 : 101);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the game went on to its end";
    const std::string said = read_file("stderr.txt");
    EXPECT_NE(said.find("strandor: the replay session.replay stops at poll "), std::string::npos) << said;
    EXPECT_NE(said.find(": File size limit exceeded\n"), std::string::npos) << said;

    const std::string kept = read_file(kReplay);
    EXPECT_EQ(kept, whole.substr(0, cut)) << "the whole records before the limit, and nothing of the next";
    const Ended checked = check(kept);
    EXPECT_EQ(checked.status, 0) << checked.output;
    EXPECT_NE(checked.output.find("without the end of the session: checked that far"), std::string::npos)
        << checked.output;
}

// A check passes over the polls that can only find nothing: a wait for a
// name, for the key after a round, for an end a day later. It lands where
// the next record is, and a slow round, which polls long between moves,
// is played out pass by pass.
TEST_F(ReplaySignalTest, ACheckPassesOverLongWaitsForAKey) {
    Settings s;
    s.rounds = 1;
    write_file(s.file());
    Script idle;
    idle.at(kMenu).press("\r").wait(30).type("Al").press("\r").wait(0.3).type("Bo").press("\r");
    idle.wait(30).press(" ").wait(3).press(" ", 3, 2.0).wait(2).quit_from_main_menu();
    ASSERT_EQ(record(idle, 40000.5, kReplay).status, 0);
    const std::uint64_t polls = machine::clock.polls;
    Ended checked = check(read_file(kReplay));
    EXPECT_EQ(checked.status, 0) << checked.output;
    EXPECT_EQ(count(checked.output, ", match\n"), 1) << checked.output;
    EXPECT_EQ(machine::clock.polls, polls);
    EXPECT_LT(headless::waits(), polls / 2) << "of " << polls << " polls";

    // Cut short at a name prompt and closed there a day later: the day is
    // one step, and the end still matches.
    Script named;
    named.at(kMenu).press("\r").wait(0.5).type("Al");
    ASSERT_EQ(record_stopped(named, kMenu + 2).status, 0);
    const std::string closed = read_file(kReplay);  // what the records point into
    std::vector<ReplayRecord> records = records_of(closed);
    ASSERT_EQ(records.back().kind, RecordKind::End);
    const std::uint64_t later = (kMaxReplayTime - records.back().time) / kPassCost - 10;
    records.back().poll += later;
    records.back().time += static_cast<GameTime>(later) * kPassCost;
    const std::string a_day = file_of(records);
    checked = check(a_day);
    EXPECT_EQ(checked.status, 0) << checked.output;
    EXPECT_NE(checked.output.find("end of the session at 86399.99"), std::string::npos) << checked.output;
    EXPECT_LT(headless::waits(), 1'000'000u);

    // A slow round: 32767 polls between moves, each poll finding nothing.
    s.speed = 32767;
    write_file(s.file());
    Script slow;
    slow.at(kMenu).press("\r").wait(0.5).type("Al").press("\r").wait(0.3).type("Bo").press("\r");
    slow.wait(300).press(" ", 4, 2.0).wait(2).quit_from_main_menu();
    ASSERT_EQ(record(slow, 40000.5, kReplay).status, 0);
    checked = check(read_file(kReplay));
    EXPECT_EQ(checked.status, 0) << checked.output;
    EXPECT_EQ(count(checked.output, ", match\n"), 1) << checked.output;
}
