// Where a replay stands between the game and the machine: at the seed, at
// each key the game reads, before each wait, where a screen is cleared, at a
// fatal report and where the program ends. Recording notes what the game met
// there; playback gives back what was recorded and checks that the game goes
// where it went. The core calls these hooks through one table, which
// platform/replay/ puts in place while a session runs; with none they are
// the machine's own way. (The settings file has a seam of its own:
// SettingsDisk, platform/files/files.h.) Any file of platform/ may include
// this. An online session (platform/lockstep/) stands in front of a
// replay's hooks and calls them behind its own.
#pragma once

#include <optional>
#include <string>

struct ReplayHooks {
    double (*seed)(double seed);                 // seed_random: the seed to use
    std::string (*key)(std::string typed);       // poll_key, after its wait: the key the game reads
    bool (*takes_key)(const std::string& key);   // push_key: true for a key of the viewer's, not the game's
    void (*before_wait)();                       // every wait, before it
    void (*screen_cleared)();                    // clear_screen, set_display_mode: before
    // fatal_report: during playback whether the report waits for a key, as
    // the recording did (then on a screen); nullopt when nothing is played.
    std::optional<bool> (*fatal_report_waits)();
    void (*session_ends)(int status);            // the program ends itself
    // The window was closed (`signal` 0) or the program told to end by
    // `signal`. During playback that is the viewer leaving, or a check cut
    // short: it never returns then.
    void (*ended_on_request)(int status, int signal);
    // hold_round: true when a session takes the pause as its own (it holds
    // every machine at one tick), so this machine does not hold by itself.
    bool (*takes_pause)();
    // cycle_for_computer, once a pass of play: the human cycle to hand to
    // the computer now (`cycle`, or 0, from a session before), as the game
    // is to see it.
    int (*cycle_for_computer)(int cycle);
};

extern const ReplayHooks no_replay;

namespace machine {
extern const ReplayHooks* replay_hooks;
}
