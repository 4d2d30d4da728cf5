#include "input_fixture.h"
#include "platform/input/input.h"
#include "platform/present/overlay.h"
#include "platform/replay/replay.h"
#include "platform/replay/viewer.h"

namespace {

using WatchOverlay = PlatformTest;

void expect_corner(const std::vector<std::string>& lines) {
    const Overlay& o = machine::overlay;
    EXPECT_TRUE(o.shown);
    EXPECT_FALSE(o.dim) << "the replay goes on under its controls";
    EXPECT_EQ(o.place, OverlayPlace::Corner);
    EXPECT_EQ(o.lines, lines);
}

TEST_F(WatchOverlay, TheViewersKeysChangeTheControlsAndAHeldRoundGivesThemBack) {
    machine::replay.mode = ReplayMode::Watching;
    show_watch_overlay();
    expect_corner({"Replay   Space pause   Right 4x   Esc end"});
    replay_takes_key(kRight);
    expect_corner({"Replay 4x   Space pause   Right 1x   Esc end"});
    replay_takes_key(" ");
    expect_corner({"Replay paused   Space go on   Esc end"});
    EXPECT_TRUE(game_time_held());

    // The window lost the focus in a replayed round: the pause lies over the
    // controls, and a key brings them back as they were.
    start_test_round();
    hold_round();
    EXPECT_EQ(machine::overlay.lines, std::vector<std::string>{"PAUSED"});
    EXPECT_TRUE(machine::overlay.dim);
    EXPECT_TRUE(held_takes_press(true));
    expect_corner({"Replay paused   Space go on   Esc end"});
    EXPECT_TRUE(game_time_held()) << "still paused by its viewer";
    replay_takes_key(" ");
    EXPECT_FALSE(game_time_held());
    expect_corner({"Replay 4x   Space pause   Right 1x   Esc end"});
}

TEST_F(WatchOverlay, ALongNoteWrapsAtBlanksIntoAsManyLinesAsItTakes) {
    const std::string note = "replay diverged at round 2 (poll 81234, 52.345 s): scores 1 2 0 0, recorded 2 1 0 0; "
                             "at poll 81234 (52.345 s), recorded at poll 81240 (52.351 s); the screen or the "
                             "palette differs";
    machine::replay.mode = ReplayMode::Watching;
    machine::replay.note = note;
    machine::replay.paused = true;
    show_watch_overlay();
    const std::vector<std::string>& lines = machine::overlay.lines;
    ASSERT_GT(lines.size(), 3u);
    EXPECT_EQ(lines.back(), "Esc to leave");
    std::string joined;
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        EXPECT_LE(lines[i].size(), 48u) << lines[i];
        // Each line as full as the next word lets it be.
        if (i + 2 < lines.size()) {
            const std::size_t next_word = lines[i + 1].substr(0, lines[i + 1].find(' ')).size();
            EXPECT_GT(lines[i].size() + 1 + next_word, 48u) << lines[i];
        }
        joined += (i ? " " : "") + lines[i];
    }
    EXPECT_EQ(joined, note);
    expect_corner(lines);
    // A word longer than a line is broken, as on the fatal report's screen.
    machine::replay.note = std::string(60, 'x');
    show_watch_overlay();
    EXPECT_EQ(machine::overlay.lines, (std::vector<std::string>{std::string(48, 'x'), std::string(12, 'x'),
                                                                 "Esc to leave"}));
    // Its keys do nothing now but Esc.
    replay_takes_key(" ");
    EXPECT_TRUE(game_time_held());
    replay_takes_key("\x1b");
    EXPECT_FALSE(game_time_held());
}

}  // namespace
