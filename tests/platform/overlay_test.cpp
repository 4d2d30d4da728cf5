#include <vector>

#include "platform/present/overlay.h"
#include "platform/screen/font.h"
#include "platform_fixture.h"

namespace {

constexpr std::uint32_t kGrey = 0xFF808080u, kWhite = 0xFFFFFFFFu, kOpaque = 0xFF000000u;

struct Picture {
    int width, height;
    std::vector<std::uint32_t> pixels;
    Picture(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h, kGrey) {}
    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    // The overlay of the machine over rows first .. first + count - 1, as
    // shown for a 320 x 200 screen.
    void compose(int first = 0, int count = -1) {
        const OverlayTarget target{pixels.data(), width, 0, width, height, 320, 200, kOpaque};
        compose_overlay(machine::overlay, target, first, count < 0 ? height : count);
    }
};

// True when `text` stands at (left, top) in `ink`, `scale` pixels per font
// pixel, on `ground`.
bool shows_text(const Picture& p, const std::string& text, int left, int top, int scale, std::uint32_t ground,
                std::uint32_t ink = kWhite) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::uint8_t* rows = glyph_rows(static_cast<unsigned char>(text[i]));
        for (int y = 0; y < kGlyphRows * scale; ++y)
            for (int x = 0; x < kGlyphWidth * scale; ++x) {
                const bool inked = rows[y / scale] & (0x80 >> (x / scale));
                if (p.at(left + static_cast<int>(i) * kGlyphWidth * scale + x, top + y) != (inked ? ink : ground))
                    return false;
            }
    }
    return true;
}

using OverlayTest = PlatformTest;

TEST_F(OverlayTest, PausedStandsLargeInTheMiddleOfADimmedPicture) {
    show_overlay({"PAUSED"}, true);
    Picture p(320, 200);
    p.compose();
    // Six letters at twice the game's size: 96 x 16, centred; a band of
    // 8 pixels above and below is darker still.
    EXPECT_TRUE(shows_text(p, "PAUSED", 112, 92, 2, 0xFF202020u));
    EXPECT_EQ(p.at(0, 83), 0xFF404040u);
    EXPECT_EQ(p.at(0, 84), 0xFF202020u);
    EXPECT_EQ(p.at(319, 115), 0xFF202020u);
    EXPECT_EQ(p.at(319, 116), 0xFF404040u);
    EXPECT_EQ(p.at(0, 0), 0xFF404040u);
}

TEST_F(OverlayTest, TwoLinesAtTheBottomLeaveTheRestAsItIs) {
    const std::string status(30, 'x');  // too long for double size
    show_overlay({"PLAY", status}, false, OverlayPlace::Bottom);
    Picture p(320, 200);
    p.compose();
    // Lines of 8 with 2 between, 4 of margin, then 4 to the bottom edge.
    EXPECT_TRUE(shows_text(p, "PLAY", 144, 174, 1, 0xFF202020u));
    EXPECT_TRUE(shows_text(p, status, 40, 184, 1, 0xFF202020u));
    EXPECT_EQ(p.at(0, 169), kGrey);
    EXPECT_EQ(p.at(0, 170), 0xFF202020u);
    EXPECT_EQ(p.at(0, 195), 0xFF202020u);
    EXPECT_EQ(p.at(0, 196), kGrey);

    hide_overlay();
    Picture untouched(320, 200);
    untouched.compose();
    EXPECT_EQ(untouched.pixels, Picture(320, 200).pixels);
}

// Large letters are counted in the game's pixels: in a window of any size
// each game pixel shows what it shows at the game's own size, so the pause
// looks alike in every window and on the page.
TEST_F(OverlayTest, LargeLettersFollowTheGamesPixelsAtAnySizeRowBandByRowBand) {
    show_overlay({"PAUSED"}, true);
    Picture own(320, 200);
    own.compose();
    for (const auto& [w, h] : {std::pair{960, 720}, std::pair{1000, 750}, std::pair{427, 320}}) {
        Picture shown(w, h);
        // In bands, as a presenter lays it over the rows it writes.
        for (int first = 0; first < h; first += 37) shown.compose(first, 37);
        int differing = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x)
                differing += shown.at((2 * x + 1) * w / 640, (2 * y + 1) * h / 400) != own.at(x, y);
        EXPECT_EQ(differing, 0) << w << " x " << h;
        EXPECT_EQ(overlay_rows(machine::overlay, w, h, 320, 200), (RowBand{0, h})) << "dimmed: every row";
    }
}

TEST_F(OverlayTest, TheCornerHasSmallLettersOnAShadedBoxAndLeavesTheRestAsItIs) {
    show_overlay({"Replay", "Esc to leave"}, false, OverlayPlace::Corner);
    Picture p(960, 720);
    p.compose();
    // A font dot is two pixels at 720 lines; 8 of margin to the edges, 6
    // of box round the lines, which stand left aligned, one under the other.
    const std::uint32_t box = 0xFF282828u, ink = 0xFFE0E0E0u;
    const int top = 720 - 8 - 2 * 16 - 12;
    EXPECT_TRUE(shows_text(p, "Replay", 14, top + 6, 2, box, ink));
    EXPECT_TRUE(shows_text(p, "Esc to leave", 14, top + 22, 2, box, ink));
    EXPECT_EQ(p.at(8, top), box);
    EXPECT_EQ(p.at(8 + 12 * 16 + 12 - 1, 711), box);
    EXPECT_EQ(p.at(7, 711), kGrey);
    EXPECT_EQ(p.at(8 + 12 * 16 + 12, 711), kGrey);
    EXPECT_EQ(p.at(8, top - 1), kGrey);
    EXPECT_EQ(p.at(8, 712), kGrey);
    EXPECT_EQ(p.at(500, 0), kGrey) << "no dimming";
    EXPECT_EQ(overlay_rows(machine::overlay, 960, 720, 320, 200), (RowBand{top, 44}));
}

// A presenter rewrites only rows the picture or the overlay changed: an
// overlay that stays as it is costs nothing.
TEST_F(OverlayTest, OnlyAChangeOfTheOverlayMarksRowsAndThenWhereItWasAndWhereItGoes) {
    const std::vector<std::uint8_t> screen(320 * 200, 1);
    const std::array<std::uint32_t, 256> lookup{};
    Scaler s;
    set_scaler_size(s, 320, 200, 960, 720);
    resample_changed_rows(s, screen.data(), lookup);
    LaidOverlay laid;
    auto marked_after = [&](auto change) {
        resample_changed_rows(s, screen.data(), lookup);
        change();
        mark_overlay_rows(machine::overlay, laid, s, 320, 200);
        std::vector<RowBand> bands;
        dirty_row_bands(s, bands);
        return bands;
    };
    const auto controls = [] { show_overlay({"Replay   Space pause"}, false, OverlayPlace::Corner); };
    const RowBand corner{720 - 8 - 16 - 12, 28};
    EXPECT_EQ(marked_after(controls), std::vector<RowBand>{corner});
    EXPECT_EQ(marked_after(controls), std::vector<RowBand>{}) << "shown again as it is";
    EXPECT_EQ(marked_after([] { show_overlay({"PAUSED"}, true); }), std::vector<RowBand>{(RowBand{0, 720})});
    EXPECT_EQ(marked_after(controls), std::vector<RowBand>{(RowBand{0, 720})}) << "the dimmed rows come back";
    EXPECT_EQ(marked_after(hide_overlay), std::vector<RowBand>{corner});
    EXPECT_EQ(marked_after(hide_overlay), std::vector<RowBand>{});
}

}  // namespace
