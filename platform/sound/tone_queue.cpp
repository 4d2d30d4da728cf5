/*
 * Lays tones end to end on the game clock and holds the program when it gets too far ahead of
 * them. schedule_tone rounds the length, drops finished tones, waits as the mode demands, then
 * appends the tone and hands it to the backend. play_tone feeds it lengths in ticks, and
 * wait_for_tones runs the clock to the queue's end.
 */
#include "platform/sound/tone_queue.h"

#include <algorithm>
#include <cmath>

#include "platform/machine/backend.h"
#include "platform/machine/ends.h"
#include "platform/machine/game_time.h"

namespace machine {
ToneQueue tones;
}

namespace {

// Longer than any game runs; keeps a wild duration from overflowing the clock.
constexpr double kLongestTone = 1e13;

std::size_t tones_waiting() {
    std::size_t waiting = 0;
    for (const Tone& tone : machine::tones.scheduled)
        if (tone.start > machine::clock.now) ++waiting;
    return waiting;
}

GameTime first_waiting_start() {
    for (const Tone& tone : machine::tones.scheduled)
        if (tone.start > machine::clock.now) return tone.start;
    return machine::clock.now;
}

GameTime whole_units(double units) {
    ToneQueue& q = machine::tones;
    if (!(units > 0)) units = 0;  // also NaN
    // Three tones of 2.4 units become 2, 3 and 2: the carry goes 0.4, -0.2, 0.2, so rounding
    // errors do not add up.
    const double exact = std::min(units, kLongestTone) + q.carry;
    const double whole = std::max(0.0, std::nearbyint(exact));
    q.carry = exact - whole;
    return static_cast<GameTime>(whole);
}

}  // namespace

void retire_tones(GameTime now) {
    auto& scheduled = machine::tones.scheduled;
    while (!scheduled.empty() && scheduled.front().end <= now) scheduled.pop_front();
}

void schedule_tone(double frequency, double units, double sounding) {
    ToneQueue& q = machine::tones;
    const GameTime length = whole_units(units);
    retire_tones(machine::clock.now);

    if (q.foreground) {
        if (q.queue_end > machine::clock.now) backend_advance(q.queue_end, WaitKind::Tone);
    } else {
        // A tone that starts exactly now no longer counts as waiting, so advancing to the first
        // waiting start frees a place.
        while (tones_waiting() >= kMaxWaitingTones)
            backend_advance(first_waiting_start(), WaitKind::Tone);
    }
    retire_tones(machine::clock.now);

    Tone tone;
    tone.frequency = frequency;
    // After a silence queue_end lies in the past, and the tone starts now instead.
    tone.start = std::max(machine::clock.now, q.queue_end);
    tone.end = tone.start + length;
    const double share = std::clamp(sounding, 0.0, 1.0);
    tone.sound_end = tone.start + static_cast<GameTime>(std::nearbyint(length * share));
    tone.foreground = q.foreground;
    q.queue_end = tone.end;
    q.scheduled.push_back(tone);
    machine::backend->tone_scheduled(tone);
}

void play_tone(double frequency, double ticks) {
    schedule_tone(frequency, ticks * kUnitsPerTick, 1.0);
}

void wait_for_tones() {
    if (machine::tones.queue_end > machine::clock.now) backend_advance(machine::tones.queue_end, WaitKind::Tone);
    retire_tones(machine::clock.now);
}
