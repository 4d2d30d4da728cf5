#include "platform/sound/synth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

Tone tone(double frequency, GameTime start, GameTime length) {
    return Tone{frequency, start, start + length, start + length, true};
}

// Schedules tones back to back from game time 0, anchored at sample 0.
Synth synth_with(int rate, const std::vector<std::pair<double, GameTime>>& run) {
    Synth s;
    synth_reset(s, rate);
    GameTime t = 0;
    for (auto [frequency, length] : run) {
        synth_schedule(s, tone(frequency, t, length), 0, 0);
        t += length;
    }
    return s;
}

std::vector<float> render(Synth& s, std::size_t count) {
    std::vector<float> out(count);
    synth_render(s, out.data(), out.size());
    return out;
}

// A long run fed as the game feeds it: each tone shortly before it is due.
std::vector<float> render_run(int rate, const std::vector<std::pair<double, GameTime>>& run,
                              std::size_t count) {
    Synth s;
    synth_reset(s, rate);
    std::vector<float> out;
    GameTime t = 0;
    std::size_t next = 0;
    while (out.size() < count) {
        while (next < run.size() && synth_sample_at(s, t) < s.position + 2000) {
            synth_schedule(s, tone(run[next].first, t, run[next].second), 0, 0);
            t += run[next++].second;
        }
        std::vector<float> piece = render(s, std::min<std::size_t>(500, count - out.size()));
        out.insert(out.end(), piece.begin(), piece.end());
    }
    return out;
}

struct Span {
    long first = -1, last = -1;
    long length() const { return first < 0 ? 0 : last - first + 1; }
};

Span nonzero_span(const std::vector<float>& v) {
    Span span;
    for (long i = 0; i < static_cast<long>(v.size()); ++i) {
        if (v[i] != 0.0f) {
            if (span.first < 0) span.first = i;
            span.last = i;
        }
    }
    return span;
}

// Energy of the real signal at one DFT bin (Goertzel), scaled so that the
// bins of all frequencies sum to the time-domain energy.
double bin_energy(const std::vector<float>& v, double frequency, double rate) {
    const double w = 2.0 * std::numbers::pi * frequency / rate;
    const double c = 2.0 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (float x : v) {
        double s0 = x + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    double power = s1 * s1 + s2 * s2 - c * s1 * s2;
    return 2.0 * power / static_cast<double>(v.size());
}

double energy(const std::vector<float>& v) {
    double e = 0;
    for (float x : v) e += static_cast<double>(x) * x;
    return e;
}

double max_step(const std::vector<float>& v, long from, long to) {
    double m = 0;
    for (long i = std::max(1L, from); i < to; ++i) m = std::max(m, std::fabs(double(v[i]) - v[i - 1]));
    return m;
}

TEST(Synth, DurationsAreExactSampleCountsWithRemaindersCarried) {
    struct Case {
        int rate;
        std::vector<std::pair<double, GameTime>> run;
        long first, length;  // of the sounding span
    };
    std::vector<std::pair<double, GameTime>> blips;  // 1000 tones of 0.04 tick, two pitches
    for (int i = 0; i < 1000; ++i) blips.push_back({i % 2 ? 600.0 : 900.0, 2000});
    const Case cases[] = {
        {44100, {{440, kUnitsPerTick}}, 0, 2423},               // 2423.08 samples
        {48000, {{440, kUnitsPerTick}}, 0, 2637},               // 2637.36
        {44100, {{30000, kUnitsPerTick}, {440, kUnitsPerTick}}, 2423, 4846 - 2423},
        {48000, {{30000, kUnitsPerTick}, {440, kUnitsPerTick}}, 2637, 5274 - 2637},
        // Rounded per tone this would be 96000 or 97000.
        {44100, blips, 0, 96923},
        {48000, blips, 0, 105494},
    };
    for (const Case& c : cases) {
        Span span = nonzero_span(render_run(c.rate, c.run, 120000));
        EXPECT_EQ(span.first, c.first) << c.rate << " Hz, " << c.run.size() << " tones";
        EXPECT_EQ(span.length(), c.length) << c.rate << " Hz, " << c.run.size() << " tones";
    }
}

TEST(Synth, SquareHasTheTonesFrequencyAndAComfortablePeak) {
    for (double frequency : {37.0, 440.0, 3000.0}) {
        const int rate = 48000;
        Synth s = synth_with(rate, {{frequency, 3 * kUnitsPerSecond}});
        std::vector<float> all = render(s, 3 * rate);
        std::vector<float> second(all.begin() + rate, all.begin() + 2 * rate);
        int crossings = 0;
        float peak = 0;
        for (std::size_t i = 1; i < second.size(); ++i) {
            crossings += (second[i - 1] < 0) != (second[i] < 0);
            peak = std::max(peak, std::fabs(second[i]));
        }
        EXPECT_NEAR(crossings, 2 * frequency, 2) << frequency;
        EXPECT_NEAR(peak, 0.25, 0.02) << frequency;
    }
}

TEST(Synth, HighToneKeepsItsEnergyOnOddHarmonics) {
    const int rate = 44100;
    const double frequency = 3000;
    Synth s = synth_with(rate, {{frequency, 2 * kUnitsPerSecond}});
    std::vector<float> all = render(s, 2 * rate);
    // One whole second of steady tone: every harmonic and every alias falls
    // on a whole bin, so nothing leaks between them.
    std::vector<float> steady(all.begin() + rate / 4, all.begin() + rate / 4 + rate);
    double harmonics = 0;
    for (double h = frequency; h < rate / 2.0; h += 2 * frequency) harmonics += bin_energy(steady, h, rate);
    double total = energy(steady);
    double stray = (total - harmonics) / total;
    // A naive square puts about 5 % here.
    EXPECT_LT(stray, 1e-3) << "energy off the odd harmonics: " << stray;
    EXPECT_GT(bin_energy(steady, frequency, rate) / total, 0.8);
}

TEST(Synth, PausesAndSubsonicTonesAreDigitalSilence) {
    for (double frequency : {30000.0, 20001.0, 10.0}) {
        Synth s = synth_with(48000, {{frequency, kUnitsPerTick}});
        EXPECT_EQ(nonzero_span(render(s, 4000)).length(), 0) << frequency;
    }
}

TEST(Synth, EdgesBetweenSoundAndSilenceAreRampedAndJoinsAreNot) {
    const int rate = 48000;
    // 100 Hz: its own steps lie 5 ms apart, clear of the edges looked at.
    Synth s = synth_with(rate, {{30000, kUnitsPerTick}, {100, 3 * kUnitsPerTick / 2}, {30000, kUnitsPerTick}});
    std::vector<float> v = render(s, 12000);
    Span span = nonzero_span(v);
    ASSERT_GT(span.length(), 0);
    const long ms = rate / 1000;
    EXPECT_LT(max_step(v, span.first - ms, span.first + 2 * ms), 0.01);
    EXPECT_LT(max_step(v, span.last - 2 * ms, span.last + ms), 0.01);

    // Two sounding tones back to back: no dip where the pitch changes.
    Synth joined = synth_with(rate, {{440, kUnitsPerTick}, {660, kUnitsPerTick}});
    std::vector<float> w = render(joined, 6000);
    const long junction = 2637;
    for (long from = junction - ms; from < junction + 2 * ms; from += ms / 2) {
        float loudest = 0;
        for (long i = from; i < from + ms / 2; ++i) loudest = std::max(loudest, std::fabs(w[i]));
        EXPECT_GT(loudest, 0.24f) << "half a millisecond from sample " << from;
    }
}

TEST(Synth, RenderingInPiecesMatchesRenderingAtOnce) {
    const std::vector<std::pair<double, GameTime>> run = {
        {523.25, 9000}, {30000, 3000}, {659.3, 12345}, {784, 20000}, {37, 30000}};
    Synth whole = synth_with(44100, run);
    std::vector<float> expected = render(whole, 6000);
    Synth pieces = synth_with(44100, run);
    std::vector<float> got;
    for (std::size_t piece : {1u, 437u, 1234u, 77u, 4251u}) {
        std::vector<float> part = render(pieces, piece);
        got.insert(got.end(), part.begin(), part.end());
    }
    ASSERT_EQ(got.size(), expected.size());
    EXPECT_EQ(got, expected);
}

TEST(Synth, AnchorsOnlyWhenIdleAndStartsLateTonesAtOnce) {
    const int rate = 48000;
    Synth s;
    synth_reset(s, rate);
    render(s, 100);  // silence before anything arrives
    EXPECT_TRUE(synth_idle(s));

    // Idle: game time 1000 is heard at sample 1300.
    synth_schedule(s, tone(440, 1000, kUnitsPerTick), 1000, 1300);
    EXPECT_EQ(synth_sample_at(s, 1000), 1300);
    EXPECT_FALSE(synth_idle(s));
    // Busy: the anchor holds, so a gap of one tick in game time stays a gap.
    synth_schedule(s, tone(880, 1000 + 2 * kUnitsPerTick, kUnitsPerTick), 0, 99999);
    std::vector<float> v = render(s, 9000);
    EXPECT_EQ(nonzero_span(std::vector<float>(v.begin(), v.begin() + 4000)).first, 1300 - 100);
    EXPECT_EQ(nonzero_span(std::vector<float>(v.begin() + 4000, v.end())).first + 4000,
              1200 + 2 * 2637);

    // An anchor already rendered past: the tone starts at the next sample
    // and keeps its full length.
    Synth late;
    synth_reset(late, rate);
    render(late, 500);
    synth_schedule(late, tone(440, 0, kUnitsPerTick), 0, 200);
    Span span = nonzero_span(render(late, 4000));
    EXPECT_EQ(span.first, 0);
    EXPECT_EQ(span.length(), 2637);
}

}  // namespace
