// Checking on the twin: a game that waits for a key it will not get before
// the recording's next record can only poll and find nothing until then,
// so those polls are passed over at once. A day at a name prompt is 864
// million of them.
//
// Waiting is read off the machine: pass after pass one pass cost apart, with
// the screen, the tones, the random numbers, the file and the replay as they
// were. The play loop is the one loop that polls so with something still
// due, a move at most every 32767 passes; twice that in a row is a wait.
#include <algorithm>
#include <bit>

#include "platform/files/files.h"
#include "platform/input/input.h"
#include "platform/machine/backend.h"
#include "platform/machine/ends.h"
#include "platform/machine/random.h"
#include "platform/machine/test_seam.h"
#include "platform/replay/replay.h"
#include "platform/screen/screen.h"
#include "platform/sound/tone_queue.h"

namespace {

constexpr std::uint64_t kQuietPollsToSkip = 2 * 32768;

// Everything a pass could have changed but a poll that finds nothing.
std::uint64_t state_mark() {
    const ScreenModel& s = machine::screen;
    std::uint64_t mark = 0xcbf29ce484222325ULL;
    const auto add = [&mark](std::uint64_t v) { mark = (mark ^ v) * 0x100000001b3ULL; };
    for (const std::uint64_t v : {s.pixel_version, s.palette_version, s.mode_version}) add(v);
    for (const int v : {s.text_row, s.text_column, s.text_color, s.view_x1, s.view_y1, s.view_x2, s.view_y2,
                        s.origin_x, s.origin_y})
        add(static_cast<std::uint64_t>(v));
    add(std::bit_cast<std::uint64_t>(s.last_x));
    add(std::bit_cast<std::uint64_t>(s.last_y));
    add(static_cast<std::uint64_t>(machine::tones.queue_end));
    add(std::bit_cast<std::uint64_t>(machine::tones.carry));
    add(machine::tones.foreground);
    add(machine::random.state);
    add(machine::test_seam.scripted_random.size());
    add(machine::keys.size());
    add(machine::file.open);
    add(machine::file.at);
    add(machine::file.written.size());
    add(machine::input.in_round);
    add(machine::input.held);
    add(machine::in_fatal_report);
    add(static_cast<std::uint64_t>(machine::replay.head_index));
    add(machine::replay.history);
    return mark;
}

}  // namespace

void replay_found_nothing() {
    ReplaySession& r = machine::replay;
    if (r.mode != ReplayMode::Checking) return;
    const std::uint64_t mark = state_mark();
    const bool quiet = mark == r.quiet_mark && machine::clock.now == r.quiet_at + kPassCost;
    r.quiet_polls = quiet ? r.quiet_polls + 1 : 0;
    r.quiet_mark = mark;
    r.quiet_at = machine::clock.now;
    if (r.quiet_polls < kQuietPollsToSkip || r.head.kind == RecordKind::None) return;
    // To the poll before the record's, or to the day's end the time check stops at.
    std::uint64_t skip = r.head.poll > machine::clock.polls + 1 ? r.head.poll - machine::clock.polls - 1 : 0;
    const auto day_left = static_cast<std::uint64_t>(std::max<GameTime>(0, kMaxReplayTime - machine::clock.now)) / kPassCost;
    skip = std::min(skip, day_left);
    if (skip == 0) return;
    machine::clock.polls += skip;
    machine::backend->advance(machine::clock.now + static_cast<GameTime>(skip) * kPassCost, WaitKind::Poll);
    r.quiet_at = machine::clock.now;
}
