/*
 * Checks how notes and plain tones are queued in game time and when a call holds its caller.
 * play_music and play_tone append to one queue, so a tone starts where the one before it ended;
 * the tests read the start, end and pitch from the headless tone log and the time spent waiting
 * from the headless clock. MB and MF switch between background and foreground, and the mode lasts
 * into later calls.
 */
#include <cmath>

#include "platform/machine/backend.h"
#include "platform/machine/game_time.h"
#include "platform/sound/tone_queue.h"
#include "platform_fixture.h"

using ToneQueueTest = PlatformTest;
using headless::tone_log;

namespace {
constexpr GameTime kTick = kUnitsPerTick;
}

TEST_F(ToneQueueTest, NotesHaveTheirPitchLengthAndSevenEighthsSound) {
    struct Case { const char* notes; double hz; GameTime length; };
    // The digit after a note is its length, not its octave: A4 is a quarter note, half a second at
    // the default tempo. A in the starting octave is 1760 Hz, so two < signs bring it down to 440.
    // C lies nine semitones below the A of its octave.
    const Case cases[] = {
        {"<<A4>>", 440, kUnitsPerSecond / 2},
        {"<A2>", 880, kUnitsPerSecond},
        {"A1", 1760, 2 * kUnitsPerSecond},
        {"O2 L8 A", 440, kUnitsPerSecond / 4},
        {"T60 <<A4>>", 440, kUnitsPerSecond},
        {"<<<C>>>", 1760 / 8.0 * std::pow(2.0, -9 / 12.0), kUnitsPerSecond / 2},
        {"<<G#4", 440 * std::pow(2.0, -1 / 12.0), kUnitsPerSecond / 2},
    };
    for (const Case& c : cases) {
        // Empties the log so that the note is entry 0. The tempo must not carry over either: after
        // the T60 case, <<G#4 again expects half a second.
        headless::reset();
        play_music(c.notes);
        ASSERT_EQ(tone_log().size(), 1u) << c.notes;
        const auto& t = tone_log()[0];
        EXPECT_NEAR(t.frequency, c.hz, 1e-6) << c.notes;
        EXPECT_EQ(t.end - t.start, c.length) << c.notes;
        // Seven eighths need not be a whole number of units, hence the tolerance of half a unit.
        EXPECT_NEAR(static_cast<double>(t.sound_end - t.start), c.length * 7.0 / 8.0, 0.5) << c.notes;
    }
}

TEST_F(ToneQueueTest, OctaveStartsAtFourInEveryCallAndOddTextIsSkipped) {
    play_music("<<");
    play_music("A4 ?!z# 9");
    play_music("");
    ASSERT_EQ(tone_log().size(), 1u);
    EXPECT_DOUBLE_EQ(tone_log()[0].frequency, 1760);
}

TEST_F(ToneQueueTest, ForegroundHoldsTheCallerBackgroundDoesNot) {
    for (int i = 0; i < 3; ++i) play_tone(440, 1);
    // Each foreground call returns when its own tone starts, so the third waits for two ticks and
    // not for three.
    EXPECT_EQ(headless::now(), 2 * kTick);  // returns as the third tone starts

    headless::reset();
    play_music("MB");
    for (int i = 0; i < 3; ++i) play_tone(440, 1);
    EXPECT_EQ(headless::now(), 0);
    ASSERT_EQ(tone_log().size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(tone_log()[i].start, i * kTick);
        EXPECT_FALSE(tone_log()[i].foreground);
    }
    play_music("MF");
    play_tone(30000, 1);  // waits for all three
    EXPECT_EQ(headless::now(), 3 * kTick);
}

TEST_F(ToneQueueTest, WaitForTonesReturnsAsTheLastQueuedToneEnds) {
    for (int i = 0; i < 3; ++i) play_tone(30000, 1);
    wait_for_tones();
    EXPECT_EQ(headless::now(), 3 * kTick);
    wait_for_tones();  // nothing left to wait for
    EXPECT_EQ(headless::now(), 3 * kTick);

    play_music("MB");
    play_tone(440, 2);
    play_tone(440, 0.5);
    EXPECT_EQ(headless::now(), 3 * kTick);
    wait_for_tones();
    EXPECT_EQ(headless::now(), 5 * kTick + kTick / 2);
}

TEST_F(ToneQueueTest, BackgroundWaitsOnlyWhenThirtyEightTonesWait) {
    play_music("MB");
    for (int i = 0; i < 39; ++i) play_tone(440, 1);
    // The first is playing; 38 are waiting behind it.
    EXPECT_EQ(headless::now(), 0);
    // The 40th tone has to wait until one of the 38 leaves the queue, which happens as the second
    // tone starts at tick 1.
    play_tone(440, 1);
    EXPECT_EQ(headless::now(), kTick);  // until the second started
    play_tone(440, 1);
    EXPECT_EQ(headless::now(), 2 * kTick);
    EXPECT_EQ(tone_log().back().start, 40 * kTick);
}

TEST_F(ToneQueueTest, CountdownStepTakesAboutASecond) {
    play_music("MF");
    for (int digit = 0; digit < 3; ++digit) {
        play_music("<<A4>>");
        play_tone(30000, 8);
        play_tone(30000, 0.1);
        play_tone(30000, 0.1);
    }
    ASSERT_EQ(tone_log().size(), 12u);
    // Each digit queues four tones, so entry 4 is the next digit's note. The step is half a second
    // plus 8.2 ticks, about 0.95 seconds.
    const GameTime step = tone_log()[4].start - tone_log()[0].start;
    EXPECT_EQ(step, kUnitsPerSecond / 2 + 8 * kTick + 2 * kTick / 10);
    EXPECT_NEAR(static_cast<double>(step) / kUnitsPerSecond, 1.0, 0.06);
    EXPECT_EQ(tone_log()[8].start, 2 * step);
}

TEST_F(ToneQueueTest, FractionalTicksDoNotDrift) {
    struct Case { double ticks; int count; GameTime total; };
    // Fractions must carry over from tone to tone. With 50000 units to a tick, a third of a tick
    // is 16666.67 units; rounding each tone to 16667 would put 3000 of them 1000 units too late.
    const Case cases[] = {
        {0.04, 1000, 40 * kTick},
        {1.0 / 3, 3000, 1000 * kTick},
        {0.00001, 10000, 5000},  // half a unit each
    };
    for (const Case& c : cases) {
        headless::reset();
        play_music("MB");
        for (int i = 0; i < c.count; ++i) play_tone(30000, c.ticks);
        EXPECT_EQ(machine::tones.queue_end, c.total) << c.ticks;
    }
}

TEST_F(ToneQueueTest, FinishedTonesAreRetired) {
    play_music("MB");
    for (int i = 0; i < 5; ++i) play_tone(440, 1);
    while (headless::now() < 5 * kTick) poll_key();
    // Polling moves the clock and drops tones that have ended from the schedule; the log still
    // holds all five.
    EXPECT_TRUE(machine::tones.scheduled.empty());
    EXPECT_EQ(tone_log().size(), 5u);
}

TEST_F(ToneQueueTest, WildDurationsNeitherHangNorGoBackwards) {
    play_music("MB");
    play_tone(440, -5);
    play_tone(440, std::nan(""));
    // A negative length and a NaN both count as zero, so the queue's end has not moved.
    EXPECT_EQ(machine::tones.queue_end, 0);
    play_tone(440, 1e300);
    // 1e300 ticks is far beyond a 64-bit count; a positive end shows that it did not wrap below
    // zero.
    EXPECT_GT(machine::tones.queue_end, 0);
}
