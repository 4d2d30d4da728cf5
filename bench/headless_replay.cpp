// Replays on the headless twin: the size of a five-round match recorded with
// two people steering and two computer cycles, how fast --check plays it
// back, in rounds a second, what a session that waits a day at a name
// prompt costs to check, and what recording a key costs.
#include <csignal>
#include <cstdio>
#include <fstream>

#include "bench/bench.h"
#include "platform/machine/game_time.h"
#include "platform/machine/test_seam.h"
#include "platform/replay/replay.h"
#include "tests/support/scripted_session.h"

using namespace scripted;

int main() {
    Settings settings;
    settings.modes[2] = settings.modes[3] = Cpu;
    settings.rounds = 5;
    std::ofstream("STRANDOR.CFG", std::ios::binary) << settings.file();
    Script k;
    k.at(kMenu).press("\r").wait(0.5).type("Ann").press("\r").wait(0.3).type("Bob").press("\r");
    // Both people turn now and then until their cycles are out; the space
    // bar takes them through the ends of rounds and the standings.
    const char* const turns[] = {"q", "b", "w", "n", "q", "n", "w", "b"};
    for (int i = 0; i < 340; ++i) {
        const double t = k.t + 0.35 * i;
        k.presses.push_back({t, turns[i % 8]});
        if (i % 6 == 5) k.presses.push_back({t + 0.1, " "});
    }
    k.at(k.t + 125).quit_from_main_menu();

    const Ended recorded = record(k, 45000.0, "match.replay");
    const std::string bytes = read_all("match.replay");
    if (recorded.status != 0) {
        std::printf("headless_replay: the scripted match did not end (status %d)\n", recorded.status);
        return 1;
    }
    Ended checked = check(bytes);
    int rounds = 0;
    for (auto at = checked.output.find(", match\n"); at != std::string::npos;
         at = checked.output.find(", match\n", at + 1))
        ++rounds;
    if (checked.status != 0 || rounds != 5) {
        std::printf("headless_replay: the check failed (%d rounds):\n%s", rounds, checked.output.c_str());
        return 1;
    }

    constexpr int kChecks = 40;
    const double start = wall_seconds();
    for (int i = 0; i < kChecks; ++i) checked = check(bytes);
    const double elapsed = wall_seconds() - start;
    report_figure("replay_five_round_match_size", static_cast<double>(bytes.size()), "bytes");
    report_figure("replay_check_rounds_per_second", kChecks * rounds / elapsed, "rounds/s");
    report_figure("replay_check_speed", static_cast<double>(headless::now()) / kUnitsPerSecond * kChecks / elapsed,
                  "times real time");

    // A name half typed, and the window closed there a day later.
    catch_stop_signals();
    Script named;
    named.at(kMenu).press("\r").wait(0.5).type("Al");
    fresh_twin();
    machine::test_seam.fixed_clock = 45000.0;
    std::string error;
    if (!start_recording("day.replay", kProgramVersion, true, error)) {
        std::printf("headless_replay: %s\n", error.c_str());
        return 1;
    }
    headless::schedule_signal(static_cast<GameTime>((kMenu + 2) * kUnitsPerSecond), SIGTERM);
    run_session(named, 60 * kUnitsPerSecond);
    std::vector<ReplayRecord> day = records_of(read_all("day.replay"));
    if (day.empty() || day.back().kind != RecordKind::End) {
        std::printf("headless_replay: the session at the name prompt did not end as closed\n");
        return 1;
    }
    const std::uint64_t later = (kMaxReplayTime - day.back().time) / kPassCost - 1;
    day.back().poll += later;
    day.back().time += static_cast<GameTime>(later) * kPassCost;
    std::string a_day(kReplayMagic);
    for (const ReplayRecord& r : day) a_day += encode_record(r);
    const double day_cpu = cpu_seconds();
    checked = check(a_day);
    const double day_seconds = cpu_seconds() - day_cpu;
    if (checked.status != 0) {
        std::printf("headless_replay: the day-long wait did not check:\n%s", checked.output.c_str());
        return 1;
    }
    report_figure("replay_day_at_a_name_prompt_size", static_cast<double>(a_day.size()), "bytes");
    report_figure("replay_day_at_a_name_prompt_check", day_seconds, "s of CPU");
    report_goal("a replay that waits a day for a key checks in a few seconds (under 3 s)", day_seconds < 3);

    // A key as poll_key records it, in the middle of a round: one write to
    // the file, on the game's thread.
    fresh_twin();
    set_display_mode(DisplayMode::Graphics320);
    if (!start_recording("keys.replay", kProgramVersion, true, error)) {
        std::printf("headless_replay: %s\n", error.c_str());
        return 1;
    }
    constexpr int kKeys = 200000;
    const double began = wall_seconds();
    for (int i = 0; i < kKeys; ++i) {
        ++machine::clock.polls;
        replay_key("q");
    }
    const double per_key_us = (wall_seconds() - began) / kKeys * 1e6;
    stop_replay();
    report_figure("replay_record_cost", per_key_us, "us a key");
    report_goal("recording a key costs under 1 % of a move step at speed 100 (100 us)", per_key_us < 100);
    return 0;
}
