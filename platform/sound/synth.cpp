/*
 * Renders queued tones as a band-limited square wave, one sample at a time. synth_schedule turns a
 * tone's game times into sample positions through the anchor and puts it in the ring; synth_render
 * drops finished tones at the front, takes the level and pitch from the first one left and moves
 * position on. synth_reset sets the rate and ramp that both depend on. The functions share one
 * Synth and take no lock, so callers must keep them from running at the same time.
 */
#include "platform/sound/synth.h"

#include <algorithm>
#include <cmath>

namespace {

bool audible(double frequency) {
    return frequency >= kLowestAudible && frequency <= kHighestAudible;
}

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    // C++ division rounds toward zero; times before the anchor need rounding down, so -1 / 2 gives
    // -1 and not 0.
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Polynomial correction around a step of the naive square: removes most of
// the energy that would fold back below the Nyquist frequency.
double poly_blep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

double square(double phase, double dt) {
    // The wave steps up at phase 0 and down at 0.5, so the second correction is taken half a cycle
    // on and subtracted. At phase 0 the 1.0 becomes 0, the middle of the step.
    double v = phase < 0.5 ? 1.0 : -1.0;
    v += poly_blep(phase, dt);
    double half = phase + 0.5;
    if (half >= 1.0) half -= 1.0;
    v -= poly_blep(half, dt);
    return v;
}

const SynthTone& tone_at(const Synth& s, std::size_t i) {
    return s.tones[(s.first + i) % kSynthCapacity];
}

// A tone that sounds to its very end straight into another sounding tone
// needs no fade: the square just carries on at the new pitch.
bool runs_into_next(const Synth& s, const SynthTone& t) {
    // Holds only for the tone at the front of the ring, since the next one is taken from index 1.
    if (t.sound_end != t.end || s.count < 2) return false;
    const SynthTone& next = tone_at(s, 1);
    return next.start == t.end && next.sound_end > next.start && audible(next.frequency);
}

}  // namespace

void synth_reset(Synth& synth, int rate) {
    synth = Synth{};
    synth.phase = 0.25;  // mid-plateau: a first note starts without a step
    synth.rate = rate > 0 ? rate : 48000;
    synth.ramp_samples = std::max(1, static_cast<int>(std::lround(synth.rate * kSynthRampSeconds)));
}

bool synth_idle(const Synth& synth) {
    return synth.count == 0 || tone_at(synth, synth.count - 1).end <= synth.position;
}

std::int64_t synth_sample_at(const Synth& synth, GameTime time) {
    return synth.anchor_sample +
           floor_div((time - synth.anchor_time) * synth.rate, kUnitsPerSecond);
}

void synth_schedule(Synth& synth, const Tone& tone, GameTime anchor_time,
                    std::int64_t anchor_sample) {
    if (synth_idle(synth)) {
        synth.first = 0;
        synth.count = 0;
        synth.anchor_time = anchor_time;
        synth.anchor_sample = std::max(anchor_sample, synth.position);
    }
    // The anchor moves rather than the start alone, so the length is kept and tones after it keep
    // their distance.
    if (synth_sample_at(synth, tone.start) < synth.position) {
        synth.anchor_time = tone.start;
        synth.anchor_sample = synth.position;
    }
    if (synth.count == kSynthCapacity) return;
    SynthTone& slot = synth.tones[(synth.first + synth.count) % kSynthCapacity];
    slot.frequency = tone.frequency;
    slot.start = synth_sample_at(synth, tone.start);
    slot.sound_end = std::max(slot.start, synth_sample_at(synth, tone.sound_end));
    slot.end = std::max(slot.sound_end, synth_sample_at(synth, tone.end));
    ++synth.count;
}

void synth_render(Synth& synth, float* out, std::size_t count) {
    const double ramp = synth.ramp_samples;
    // A hair over one ramp step, so rounding never leaves a sliver of level.
    const double step = 1.000001 / ramp;
    for (std::size_t i = 0; i < count; ++i, ++synth.position) {
        const std::int64_t p = synth.position;
        while (synth.count > 0 && tone_at(synth, 0).end <= p) {
            // Read before first moves on. Only a tone that really sounded sets sounding_until, so
            // a note after a pause still fades in.
            const SynthTone& done = tone_at(synth, 0);
            if (audible(done.frequency) && done.sound_end > done.start)
                synth.sounding_until = done.sound_end;
            synth.first = (synth.first + 1) % kSynthCapacity;
            --synth.count;
        }
        double target = 0.0;
        if (synth.count > 0) {
            const SynthTone& t = tone_at(synth, 0);
            if (t.start <= p && p < t.sound_end && audible(t.frequency)) {
                target = 1.0;
                // The + 1 makes the first sample 1/48 at a ramp of 48, the same as the last one
                // before sound_end.
                if (synth.sounding_until != t.start)
                    target = std::min(target, static_cast<double>(p - t.start + 1) / ramp);
                if (!runs_into_next(synth, t))
                    target = std::min(target, static_cast<double>(t.sound_end - p) / ramp);
                synth.frequency = t.frequency;
            }
        }
        if (target > synth.level + step) {
            synth.level += step;
        } else if (target < synth.level - step) {
            synth.level -= step;
        } else {
            synth.level = target;
        }
        // Phase stands still in silence, so the next tone takes up the wave where it stopped.
        if (synth.level <= 0.0) {
            synth.level = 0.0;
            out[i] = 0.0f;
            continue;
        }
        const double dt = synth.frequency / synth.rate;
        out[i] = static_cast<float>(kSynthPeak * synth.level * square(synth.phase, dt));
        synth.phase += dt;
        if (synth.phase >= 1.0) synth.phase -= std::floor(synth.phase);
    }
}
