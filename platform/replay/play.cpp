// Playing a replay back: the file is read and checked whole before the game
// starts, then handed out a record at a time as the game reaches each one.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "platform/machine/backend.h"
#include "platform/machine/ends.h"
#include "platform/replay/replay.h"
#include "platform/replay/viewer.h"

namespace {

// Regular files only, opened without blocking, read no further than a
// replay may be long.
bool read_replay_file(const std::string& path, std::string& bytes, std::string& error) {
    // O_NONBLOCK keeps the open from hanging on a FIFO that nobody writes to; the check on the
    // open descriptor then turns it away. Checking the descriptor, not the path, means the file
    // examined is the one read.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    struct stat info{};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        error = "it is not a regular file";
        close(fd);
        return false;
    }
    bytes.clear();
    char chunk[65536];
    for (;;) {
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = std::strerror(errno);
            close(fd);
            return false;
        }
        if (n == 0) break;
        // Tested before the chunk is added, so `bytes` never grows past the limit, even if the
        // file is still being written to while it is read. A file of exactly the limit passes.
        if (bytes.size() + static_cast<std::size_t>(n) > kMaxReplayBytes) {
            error = "it is larger than the " + std::to_string(kMaxReplayBytes >> 20) + " MiB a replay may be";
            close(fd);
            return false;
        }
        bytes.append(chunk, static_cast<std::size_t>(n));
    }
    close(fd);
    return true;
}

bool checking() { return machine::replay.mode == ReplayMode::Checking; }

std::string seconds(GameTime t) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f s", static_cast<double>(t) / kUnitsPerSecond);
    return text;
}

// "round 2 (poll 1234, 5.678 s)"
std::string here() {
    return replay_place() + " (poll " + std::to_string(machine::clock.polls) + ", " + seconds(machine::clock.now) + ")";
}

// Where a recording cut off stops: "after round 2", "at the main menu".
std::string stop_place() {
    const ReplaySession& r = machine::replay;
    const std::string last = std::to_string(r.last_round);
    // A matched round counts itself in rounds_here, so with two matched and last_round 2 this
    // gives "after round 2"; with none yet it gives "at round 1".
    if (r.numbers_rounds) return r.rounds_here > 0 ? "after round " + last : "at round 1";
    return "at " + std::string(r.place) + (r.last_round > 0 ? ", after round " + last : "");
}

const char* signal_name(int signal) {
    switch (signal) {
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    case SIGHUP: return "SIGHUP";
    default: return "a signal";
    }
}

// Leaves the program with `status`, past the hook that would take this for
// the game ending by itself.
[[noreturn]] void leave(int status) {
    // Flushed first, so the last lines of a check are out before the backend ends the program. The
    // abort keeps the promise of [[noreturn]] should the backend's exit ever come back.
    std::fflush(stdout);
    machine::backend->exit(status);
    std::abort();
}

// Watching: the picture stays, with `note` over it, until the viewer leaves.
[[noreturn]] void hold_then_leave(int status, const std::string& note) {
    ReplaySession& r = machine::replay;
    r.note = note;
    // Kept in the session because the viewer may leave from inside the loop below, through
    // replay_interrupted, which ends with this status: 1 after a divergence, 0 at the end of a
    // cut-off recording.
    r.hold_status = status;
    r.paused = true;
    show_watch_overlay();
    // Without a screen there is nothing to hold, and the program leaves at once. Otherwise each
    // pass moves the clock on by kPassCost and looks for a stop signal, until `stop` is set.
    while (backend_has_screen() && !r.stop) {
        machine::backend->advance(machine::clock.now + kPassCost, WaitKind::Refresh);
        end_if_stop_signalled();
    }
    leave(status);
}

}  // namespace

bool start_playback_of(std::string bytes, const std::string& name, ReplayMode mode, std::string_view game_version,
                       std::string& error) {
    // An earlier session goes first: it puts back the settings disk it stood in front of, so
    // disk_below further down saves that one and not a replay's own. It also means a replay
    // refused below leaves no session running.
    stop_replay();
    ReplayRecord header;
    std::size_t first = 0;
    ReplayError e;
    if (bytes.size() > kMaxReplayBytes) {
        error = "bad replay " + name + ": it is larger than a replay may be";
        return false;
    }
    if (!check_replay(bytes, header, first, e)) {
        error = "bad replay " + name + ", byte " + std::to_string(e.offset) + ": " + e.what;
        return false;
    }
    ReplaySession& r = machine::replay;
    r.mode = mode;
    // Saved before the next line replaces it; stop_replay puts it back from here.
    r.disk_below = machine::settings_disk;
    machine::settings_disk = &replayed_settings_disk;
    machine::replay_hooks = &replay_session_hooks;
    r.name = name;
    r.game_version = std::string(game_version);
    r.bytes = std::move(bytes);
    r.next = first;
    // The header counts as record 1 and `next` already points past it, so the call below makes the
    // first record after it the head, with number 2.
    r.head_index = 1;
    next_replay_record();
    show_watch_overlay();
    // Another version is no reason to refuse: if the game now behaves differently, the replay
    // diverges and says where. The notice joins the check's report on stdout, or goes to stderr
    // when watching.
    if (header.game_version != game_version) {
        std::FILE* out = checking() ? stdout : stderr;
        std::fprintf(out, "replay recorded by Strandor %.*s; this is Strandor %.*s: trying it anyway\n",
                     static_cast<int>(header.game_version.size()), header.game_version.data(),
                     static_cast<int>(game_version.size()), game_version.data());
        std::fflush(out);
    }
    return true;
}

bool start_playback(const std::string& path, ReplayMode mode, std::string_view game_version, std::string& error) {
    std::string bytes;
    if (!read_replay_file(path, bytes, error)) {
        error = "bad replay " + path + ": " + error;
        return false;
    }
    return start_playback_of(std::move(bytes), path, mode, game_version, error);
}

// Moves the head on by one record. Whoever uses the head must copy what it still needs first, as
// this overwrites it. Past the last record the head is left empty, which recorded_instead words as
// nothing more.
void next_replay_record() {
    ReplaySession& r = machine::replay;
    ReplayError ignored;
    ++r.head_index;
    // Checked when loaded; a record that will not decode now ends the replay.
    if (!decode_record(r.bytes, r.next, r.head_index, r.head, ignored)) r.head = ReplayRecord{};
}

// Both kind and poll must agree: a key recorded at poll 120 is not met at poll 119 or 121. This
// only looks; the caller moves on with next_replay_record.
bool replay_head_is(RecordKind kind) {
    const ReplayRecord& head = machine::replay.head;
    return head.kind == kind && head.poll == machine::clock.polls;
}

std::string recorded_instead() {
    const ReplayRecord& head = machine::replay.head;
    if (head.kind == RecordKind::None) return "the recording has nothing more";
    return std::string("the recording has ") + record_kind_name(head.kind) + " at poll " + std::to_string(head.poll);
}

ReplayRecord record_at_this_poll(RecordKind kind) {
    ReplayRecord r;
    r.kind = kind;
    r.poll = machine::clock.polls;
    return r;
}

std::string replay_place() {
    const ReplaySession& r = machine::replay;
    // Tested first, since once only the end record is left there is no further round to name.
    // Otherwise the round named is the one under way: with two matched here, "round 3".
    if (r.head.kind == RecordKind::End) return "the end of the session";
    if (r.numbers_rounds) return "round " + std::to_string(r.rounds_here + 1);
    return r.place;
}

void report_replay_round(const ReplayRecord& recorded, bool match) {
    ReplaySession& r = machine::replay;
    // Only a match moves the counts, so after a mismatch replay_place still names the round that
    // differed.
    if (match) {
        ++r.rounds_here;
        r.last_round = static_cast<int>(recorded.round);
    }
    if (!checking()) return;
    std::printf("round %lld, ended at %s: scores %lld %lld %lld %lld, %s\n", static_cast<long long>(recorded.round),
                seconds(recorded.time).c_str(),
                static_cast<long long>(recorded.scores[0]), static_cast<long long>(recorded.scores[1]),
                static_cast<long long>(recorded.scores[2]), static_cast<long long>(recorded.scores[3]),
                match ? "match" : "differs");
}

// A check prints the line and ends with status 1. Watching, the same line goes to stderr and over
// the picture, and status 1 follows once the viewer leaves.
void replay_diverged(const std::string& what) {
    const std::string line = "replay diverged at " + here() + ": " + what;
    if (checking()) {
        std::printf("%s\n", line.c_str());
        leave(1);
    }
    std::fprintf(stderr, "strandor: %s\n", line.c_str());
    std::fflush(stderr);
    hold_then_leave(1, line);
}

void replay_viewer_left() { leave(0); }

// Watching, the viewer has left (at a note, with what the note ends with);
// checking, the program was told to stop: as shells report a signal's end.
void replay_interrupted(int signal) {
    // hold_status is 0 until a note is up, so leaving halfway through a replay counts as success.
    // The lines below are reached only when checking, because leave does not return.
    if (!checking()) leave(machine::replay.hold_status);
    std::printf("replay check interrupted by %s at %s: not checked further\n", signal_name(signal), here().c_str());
    // SIGTERM, 15, gives 143. With no signal, as when the window is closed, the status is 1, so an
    // unfinished check never passes for a good one.
    leave(signal ? 128 + signal : 1);
}

void replay_matched_to_the_end() {
    const ReplaySession& r = machine::replay;
    if (checking()) {
        // A recording may lack its end record, as when the recorded session was cut off. That
        // still passes with status 0, but the report says how far it was checked, or that it held
        // nothing to check.
        if (r.head.kind == RecordKind::End) {
            std::printf("end of the session at %s: match\n", seconds(r.head.time).c_str());
        } else if (!r.checked) {
            std::printf("the recording stops at %s with no key, round or save in it: nothing was checked\n",
                        here().c_str());
        } else {
            std::printf("the recording stops %s (poll %llu, %s) without the end of the session: checked that far\n",
                        stop_place().c_str(), static_cast<unsigned long long>(machine::clock.polls),
                        seconds(machine::clock.now).c_str());
        }
        std::printf("replay ok\n");
        leave(0);
    }
    // A complete session ends here without a note, just as the recorded one did; a cut-off one
    // holds its last picture, so that the stop is explained.
    if (r.head.kind == RecordKind::End) leave(0);
    hold_then_leave(0, "End of the recording: it stops here");
}
