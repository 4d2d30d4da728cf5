/*
 * Runs the intro against the headless machine and checks its timing, its pictures and the state it
 * leaves to the next screen. Time is judged from two logs: the tone log holds the pauses, and
 * intro_phases turns the palette log into spans of lit, black and fading screen. To look at a
 * moment in the middle, a test sets a time limit and lets run_intro end by exception, which leaves
 * screen and palette as they were then. The picture tests call the drawing functions directly,
 * with no timing involved.
 */
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "platform/input/input.h"
#include "platform/machine/game_time.h"
#include "platform/screen/screen.h"
#include "platform/sound/tone_queue.h"
#include "shell/intro.h"
#include "shell/shell.h"
#include "support/fixture.h"

namespace {

constexpr GameTime kTick = kUnitsPerTick;
// The division rounds down and a refresh can take one unit more, so this is the longer of the two
// lengths.
constexpr GameTime kRefresh = kUnitsPerSecond / kRefreshHz + 1;

class IntroTest : public HeadlessTest {};

// Pauses are queued as foreground tones at 30000 Hz, above human hearing, so the tone queue does
// the timing.
bool is_pause(const headless::ToneRecord& t) { return t.frequency == 30000 && t.foreground; }

enum class Shown { Fading, Lit, Black };

// Phases join without gaps: the end of one is the start of the next.
struct Phase {
    Shown shown;
    GameTime from, to;
};

// What the screen showed and when, from the writes to entries 0 and 15:
// lit is a black background under a picture at full strength, black is
// both entries black, anything else a flash or a fade. Writes made at one
// moment count together, as the screen shows only where they end.
std::vector<Phase> intro_phases() {
    std::vector<Phase> phases;
    Rgb6 background{}, picture{}, full{};
    const auto& log = headless::palette_log();
    for (std::size_t i = 0; i < log.size(); ++i) {
        const headless::PaletteWrite& w = log[i];
        if (w.index == 0) background = w.color;
        if (w.index == 15) picture = w.color;
        // A flash sets both entries to one colour, and that colour is what full strength means
        // until the next flash. For the red emblem, both entries red is a flash, black under the
        // same red is lit, and black under a darker red is a fade.
        if (background == picture) full = picture;  // a flash
        if (i + 1 < log.size() && log[i + 1].time == w.time) continue;
        // Black has to be tested before lit: with both entries black they are also equal, so full
        // is black too and the lit test would match.
        const Shown shown = !(background == Rgb6{}) ? Shown::Fading
                            : picture == Rgb6{}      ? Shown::Black
                            : picture == full        ? Shown::Lit
                                                     : Shown::Fading;
        // A phase opens only when the state changes, so the many steps of a fade make one phase.
        if (phases.empty() || phases.back().shown != shown) {
            if (!phases.empty()) phases.back().to = w.time;
            phases.push_back({shown, w.time, w.time});
        }
    }
    if (!phases.empty()) phases.back().to = headless::now();
    return phases;
}

TEST_F(IntroTest, HoldsAndGapsKeepTheirLengthWhateverTheSoundSwitchSays) {
    game.settings.sound_on = 0;
    run_intro();

    const auto& tones = headless::tone_log();
    ASSERT_EQ(tones.size(), 19u);
    for (std::size_t i = 0; i < tones.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(is_pause(tones[i]));
        // The queued pauses add up to 20 + 18 * 5 = 110 ticks. The last one is not waited for,
        // which leaves 105, the sum of the holds and gaps below: 35 + 25 + 20 + 25.
        EXPECT_EQ(tones[i].end - tones[i].start, (i == 0 ? 20 : 5) * kTick);
        if (i > 0) {
            EXPECT_GE(tones[i].start, tones[i - 1].end);
        }
    }
    // The first fade comes before any pause; it takes 16 refreshes.
    EXPECT_GE(tones.front().start, 15 * kRefresh);
    EXPECT_LE(tones.front().start, 17 * kRefresh);
    // The intro ends as its last pause starts.
    EXPECT_EQ(headless::now(), tones.back().start);

    // Emblem lit 35 ticks, black 25, title lit 20, black 25 to the hand-over:
    // the fades in between add their time and take none.
    const std::vector<Phase> phases = intro_phases();
    const std::vector<Shown> order = {Shown::Fading, Shown::Lit, Shown::Fading, Shown::Black,
                                      Shown::Fading, Shown::Lit, Shown::Fading, Shown::Black};
    ASSERT_EQ(phases.size(), order.size());
    // A 0 marks a flash or fade, which has an upper bound instead of a length in ticks.
    const int ticks[] = {0, 35, 0, 25, 0, 20, 0, 25};
    for (std::size_t i = 0; i < phases.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(phases[i].shown, order[i]);
        const GameTime length = phases[i].to - phases[i].from;
        if (ticks[i] == 0) {
            EXPECT_LE(length, 16 * kRefresh);  // a flash and a fade
        } else {
            EXPECT_GE(length, ticks[i] * kTick);
            // A hold may run over by up to one refresh, but must not be shorter than its ticks.
            EXPECT_LE(length, ticks[i] * kTick + kRefresh);
        }
    }
}

TEST_F(IntroTest, HandsOverOnTheSmallScreenWithTheDefaultPalette) {
    run_intro();
    EXPECT_EQ(machine::screen.mode, DisplayMode::Graphics320);
    EXPECT_FALSE(machine::tones.foreground);
    std::array<Rgb6, 256> standard{};
    load_default_palette(standard);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(headless::palette(i), standard[i]) << "entry " << i;
    // The palette is back at full colours here, so a pixel left over from the title would show.
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) ASSERT_EQ(headless::pixel(x, y), 0) << x << "," << y;
    }
}

TEST_F(IntroTest, KeysTypedDuringTheIntroWaitUnreadAndChangeNothing) {
    run_intro();
    const GameTime undisturbed_end = headless::now();
    const std::size_t undisturbed_tones = headless::tone_log().size();

    // Puts the clock and the logs back to their start; the second run is compared with the first
    // by absolute end time and by number of tones.
    SetUp();
    const std::vector<std::string> keys = {"\x1b", "\r", std::string("\0P", 2), " "};
    for (std::size_t i = 0; i < keys.size(); ++i) {
        headless::schedule_key(static_cast<GameTime>(i + 1) * kUnitsPerSecond, keys[i]);
    }
    run_intro();
    EXPECT_EQ(headless::now(), undisturbed_end);
    EXPECT_EQ(headless::tone_log().size(), undisturbed_tones);
    // The keys must still be queued, in the order typed, for the screen that follows.
    EXPECT_EQ(std::vector<std::string>(machine::keys.begin(), machine::keys.end()), keys);
}

TEST_F(IntroTest, EmblemIsLitInRedWithItsCaption) {
    // 20 ticks fall within the 35 that the emblem stays lit.
    headless::set_time_limit(20 * kTick);
    EXPECT_THROW(run_intro(), headless::TimeLimitReached);
    EXPECT_EQ(machine::screen.mode, DisplayMode::Graphics640);
    EXPECT_TRUE(machine::tones.foreground);
    EXPECT_EQ(headless::palette(0), (Rgb6{0, 0, 0}));
    EXPECT_EQ(headless::palette(15), (Rgb6{63, 0, 0}));
    EXPECT_EQ(headless::screen_text(15, 26, 29), "  Quillmark Software Presents");
    // The caption starts with two spaces, so its first visible letter is in column 28.
    EXPECT_EQ(headless::text_color_at(15, 28), 15);
    EXPECT_EQ(headless::pixel(300, 106), 15);
}

TEST_F(IntroTest, ScreenIsBlackBetweenThePictures) {
    // Inside the closing pauses of the emblem, before the blue flash.
    headless::set_time_limit(55 * kTick);
    EXPECT_THROW(run_intro(), headless::TimeLimitReached);
    EXPECT_EQ(headless::palette(0), (Rgb6{0, 0, 0}));
    EXPECT_EQ(headless::palette(15), (Rgb6{0, 0, 0}));
    // Black entries alone would hide a leftover emblem until the next flash lit it again, so the
    // pixels are checked as well.
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) ASSERT_EQ(headless::pixel(x, y), 0) << x << "," << y;
    }
}

class IntroPictureTest : public HeadlessTest {
protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        set_display_mode(DisplayMode::Graphics640);
    }
    // Counts pixels of colour 15 in a rectangle whose corners both belong to it.
    static int count_lit(int x1, int y1, int x2, int y2) {
        int n = 0;
        for (int y = y1; y <= y2; ++y) {
            for (int x = x1; x <= x2; ++x) n += headless::pixel(x, y) == 15;
        }
        return n;
    }
};

TEST_F(IntroPictureTest, EmblemIsThreeDiscsCutByAnOutlinedSlot) {
    draw_emblem();
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            const int p = headless::pixel(x, y);
            ASSERT_TRUE(p == 0 || p == 15) << x << "," << y << " holds " << p;
        }
    }
    for (int cy : {70, 106, 142}) {
        SCOPED_TRACE(cy);
        EXPECT_EQ(headless::pixel(320, cy), 0);   // inside the slot
        EXPECT_EQ(headless::pixel(300, cy), 15);  // solid disc either side
        EXPECT_EQ(headless::pixel(340, cy), 15);
    }
    // The slot's outline stands out above and below the discs.
    EXPECT_GT(count_lit(310, 36, 330, 45), 0);
    EXPECT_GT(count_lit(310, 167, 330, 176), 0);
    // The emblem lies within rows 36 to 176, both 70 away from the middle disc's row 106.
    EXPECT_EQ(count_lit(0, 0, 639, 35) + count_lit(0, 177, 639, 479), 0);
}

TEST_F(IntroPictureTest, TitleLetteringKeepsToItsBand) {
    draw_title_picture();
    int lettering = 0;
    for (int y = 181; y <= 299; ++y) {
        // Four streaks, each two rows thick, share the band with the lettering: rows 225 and 226,
        // 235 and 236, 245 and 246, 255 and 256.
        const bool streak_row = y >= 225 && y <= 256 && (y - 225) % 10 <= 1;
        for (int x = 0; x < 640; ++x) {
            if (headless::pixel(x, y) != 15) continue;
            // Each streak reaches 10 pixels further than the one above. The integer division makes
            // both rows of a streak agree: for y 236, 11 / 10 * 10 = 10, so it may reach x 85.
            if (streak_row && x <= 75 + (y - 225) / 10 * 10) continue;
            ASSERT_TRUE(x >= 40 && x <= 520 && y >= 190 && y <= 290) << x << "," << y;
            ++lettering;
        }
    }
    // Without this an empty band would pass, as the loop checks lit pixels only.
    EXPECT_GT(lettering, 1000);
    // The outermost lines of both fans reach across the whole screen.
    EXPECT_EQ(count_lit(0, 9, 639, 9), 640);
    EXPECT_EQ(count_lit(0, 471, 639, 471), 640);
}

}  // namespace
