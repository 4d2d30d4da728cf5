// Where the core meets the replay: each hook writes what the game saw when
// recording, and gives back what was recorded when playing.
#include <cstdio>

#include "platform/machine/backend.h"
#include "platform/replay/replay.h"
#include "platform/replay/viewer.h"
#include "platform/screen/screen.h"

namespace machine {
// The state the hooks share. `head` is the recorded event the game has to meet next, and `history`
// sums up the screens cleared so far.
ReplaySession replay;
}

namespace {

// A reference into the session, so whatever is needed from it must be copied before
// next_replay_record is called.
const ReplayRecord& head() { return machine::replay.head; }

std::string at_poll(std::uint64_t poll) { return "poll " + std::to_string(poll); }

// Reads like "poll 120 (3.500 s)", the time turned from game units into seconds.
std::string at_moment(const ReplayRecord& r) {
    char time[32];
    std::snprintf(time, sizeof time, " (%.3f s)", static_cast<double>(r.time) / kUnitsPerSecond);
    return at_poll(r.poll) + time;
}

// A record of this moment, with what the screen shows and has shown.
ReplayRecord stamped(RecordKind kind) {
    ReplayRecord r = record_at_this_poll(kind);
    r.time = machine::clock.now;
    r.hash = screen_hash(machine::screen);
    r.history = machine::replay.history;
    return r;
}

// Lists what differs, or gives an empty string for a match. The round number is not compared here;
// round_checkpoint does that itself.
std::string differences(const ReplayRecord& played, const ReplayRecord& recorded) {
    std::string what;
    auto add = [&](const std::string& part) {
        if (!what.empty()) what += "; ";
        what += part;
    };
    for (int k = 0; k < 4; ++k)
        if (played.scores[k] != recorded.scores[k]) {
            add("scores " + std::to_string(played.scores[0]) + " " + std::to_string(played.scores[1]) + " " +
                std::to_string(played.scores[2]) + " " + std::to_string(played.scores[3]) + ", recorded " +
                std::to_string(recorded.scores[0]) + " " + std::to_string(recorded.scores[1]) + " " +
                std::to_string(recorded.scores[2]) + " " + std::to_string(recorded.scores[3]));
            // One wrong score already lists all four, so going on would only repeat them.
            break;
        }
    if (played.status != recorded.status)
        add("exit status " + std::to_string(played.status) + ", recorded " + std::to_string(recorded.status));
    if (played.poll != recorded.poll || played.time != recorded.time)
        add("at " + at_moment(played) + ", recorded at " + at_moment(recorded));
    if (played.history != recorded.history) add("a screen shown before this point differs");
    if (played.hash != recorded.hash) add("the screen or the palette differs");
    return what;
}

}  // namespace

// Recording notes the game's seed and lets it through; playing puts the recorded one in its place,
// so the random numbers run the same way again.
double replay_seed(double seed) {
    if (replay_recording()) {
        ReplayRecord r = record_at_this_poll(RecordKind::Seed);
        r.seed = seed;
        write_record(r);
    }
    if (!replay_playing()) return seed;
    // The lines below count on replay_diverged not coming back: they would take a seed from a
    // record of another kind.
    if (!replay_head_is(RecordKind::Seed)) replay_diverged("the game seeds its random numbers; " + recorded_instead());
    const double recorded = head().seed;
    next_replay_record();
    return recorded;
}

// While playing, what is typed is ignored and the recorded key is returned at its poll. A poll
// without a key writes no record, so playback answers it with an empty string.
std::string replay_key(std::string typed) {
    if (replay_recording() && !typed.empty()) {
        ReplayRecord r = record_at_this_poll(RecordKind::Key);
        r.text = typed;
        write_record(r);
    }
    if (!replay_playing()) return typed;
    if (replay_head_is(RecordKind::Key)) {
        // The record's text is only a view, so the key is copied before moving on.
        std::string key(head().text);
        machine::replay.checked = true;
        next_replay_record();
        return key;
    }
    // A record at the current poll may still be met by another hook. One at poll 40 when the clock
    // stands at 41 no longer can be.
    if (head().kind != RecordKind::None && head().poll < machine::clock.polls)
        replay_diverged(std::string("the game went past ") + at_poll(head().poll) + " without " +
                        record_kind_name(head().kind));
    replay_found_nothing();
    return "";
}

// Runs before the clock moves on, while the screen is still the one to compare. The viewer's wish
// to stop comes first, then a recording that has run out, then one that ended with the window
// closed.
void replay_before_advance() {
    const ReplaySession& r = machine::replay;
    if (r.stop) replay_viewer_left();
    if (head().kind == RecordKind::None) replay_matched_to_the_end();
    if (head().kind == RecordKind::End && head().reason == EndReason::Closed) {
        // Waits that take no time can meet this moment more than once: only
        // a screen that never matched in it diverges, once the game is past.
        if (machine::clock.now == head().time && machine::clock.polls == head().poll) {
            const ReplayRecord played = stamped(RecordKind::End);
            if (played.hash == head().hash && played.history == head().history) replay_matched_to_the_end();
            // Kept rather than reported: another wait at the same time and poll may still match.
            // If the game moves on without that, the branch below reports these differences.
            machine::replay.closed_unmatched = "the window was closed here; " + differences(played, head());
        } else if (!r.closed_unmatched.empty()) {
            replay_diverged(r.closed_unmatched);
        }
        // Reached with nothing kept, when the game never waited at exactly the recorded time and
        // poll.
        if (machine::clock.now > head().time) replay_diverged("the game went past the moment the window was closed");
    }
    if (machine::clock.now > kMaxReplayTime) replay_diverged("the game went on for more than a day");
}

// Has to be called before the screen is wiped, as the hash reads what it still shows. Chaining
// lets a single number in a later record vouch for all the screens before it.
void replay_screen_cleared() {
    ReplaySession& r = machine::replay;
    // What a screen showed is gone once it is cleared: keep its mark.
    if (r.mode != ReplayMode::Off) r.history = chain_hash(r.history, screen_hash(machine::screen));
}

bool replay_takes_key(const std::string& key) {
    if (!replay_playing()) return false;
    ReplaySession& r = machine::replay;
    if (key == "\x1b") {
        // Only a flag: replay_before_advance acts on it at the next wait.
        r.stop = true;
    } else if (r.note.empty()) {
        if (key == " ") r.paused = !r.paused;
        // The length is given because the text begins with a zero byte; without it the string
        // would be empty.
        if (key == std::string("\0M", 2)) r.fast = !r.fast;
        show_watch_overlay();
    }
    return true;
}

bool replay_fatal_report_waits() {
    // A recording that ends right at the report was made where nobody waits,
    // or where the wait was on a terminal; any other waited on a screen,
    // one the window may have opened just for the report.
    return !(head().kind == RecordKind::End && head().reason == EndReason::Game && head().poll == machine::clock.polls);
}

void replay_session_ends(int status) {
    if (!replay_recording() && !replay_playing()) return;
    ReplayRecord played = stamped(RecordKind::End);
    played.reason = EndReason::Game;
    played.status = status;
    if (replay_recording()) {
        write_record(played);
        // Recording stops with this record, since check_replay refuses a file in which anything
        // follows an End.
        stop_replay();
    }
    if (!replay_playing()) return;
    // An End marked Closed cannot match here; replay_before_advance deals with those.
    if (head().kind != RecordKind::End || head().reason != EndReason::Game)
        replay_diverged("the game ends here with status " + std::to_string(status) + "; " + recorded_instead());
    const std::string what = differences(played, head());
    if (!what.empty()) replay_diverged(what);
    replay_matched_to_the_end();
}

// Recording ends with a Closed record that carries the same hashes as any other end, for
// replay_before_advance to compare. During playback the request ends the playback itself.
void replay_ended_on_request(int status, int signal) {
    if (replay_recording()) {
        ReplayRecord r = stamped(RecordKind::End);
        r.reason = EndReason::Closed;
        r.status = status;
        write_record(r);
        stop_replay();
    }
    if (replay_playing()) replay_interrupted(signal);
}

// A cycle of 0 stands for none: it is not recorded, and playback returns it whenever no such
// record is due. The cycle passed in has no effect while playing.
int replay_cycle_for_computer(int cycle) {
    if (replay_recording() && cycle) {
        ReplayRecord r = record_at_this_poll(RecordKind::Computer);
        r.cycle = cycle;
        write_record(r);
    }
    if (!replay_playing()) return cycle;
    if (!replay_head_is(RecordKind::Computer)) return 0;
    const int recorded = static_cast<int>(head().cycle);
    machine::replay.checked = true;
    next_replay_record();
    return recorded;
}

void round_checkpoint(int round, const std::int16_t (&scores)[5]) {
    if (!replay_recording() && !replay_playing()) return;
    ReplayRecord played = stamped(RecordKind::Checkpoint);
    played.round = round;
    // Scores are counted from 1 in the game and from 0 in the record, so scores[0] is left out.
    for (int k = 1; k <= 4; ++k) played.scores[k - 1] = scores[k];
    if (replay_recording()) write_record(played);
    if (!replay_playing()) return;
    machine::replay.checked = true;
    if (head().kind != RecordKind::Checkpoint)
        replay_diverged("round " + std::to_string(round) + " ends at " + at_poll(machine::clock.polls) + "; " +
                        recorded_instead());
    std::string what = differences(played, head());
    if (played.round != head().round)
        what = "it is round " + std::to_string(round) + ", recorded round " + std::to_string(head().round) +
               (what.empty() ? "" : "; " + what);
    // Reported before diverging, so a round that fails is reported too, with the values just
    // played.
    report_replay_round(what.empty() ? head() : played, what.empty());
    if (!what.empty()) replay_diverged(what);
    next_replay_record();
}

void note_screen(const char* name, bool rounds) {
    ReplaySession& r = machine::replay;
    r.place = name;
    r.numbers_rounds = rounds;
    r.rounds_here = 0;
}

namespace {

// The guard matters: replay_before_advance takes a head of kind None for a recording played to its
// end.
void before_wait() {
    if (replay_playing()) replay_before_advance();
}

// No value means that no replay is playing, which the caller can tell apart from a replay that
// says not to wait.
std::optional<bool> fatal_report_waits() {
    if (!replay_playing()) return std::nullopt;
    return replay_fatal_report_waits();
}

bool takes_pause() { return false; }

}  // namespace

// Filled by position, so the order must follow the fields of ReplayHooks. The waiting and
// fatal-report hooks go in through their wrappers because the functions behind them do not check
// for playback themselves.
const ReplayHooks replay_session_hooks = {replay_seed, replay_key, replay_takes_key, before_wait, replay_screen_cleared,
                                          fatal_report_waits, replay_session_ends, replay_ended_on_request,
                                          takes_pause, replay_cycle_for_computer};
