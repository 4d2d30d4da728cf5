#include <vector>

#include "platform/font.h"
#include "platform/overlay.h"
#include "platform_fixture.h"

namespace {

constexpr std::uint32_t kGrey = 0xFF808080u, kWhite = 0xFFFFFFFFu;

struct Picture {
    int width, height;
    std::vector<std::uint32_t> pixels;
    Picture(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h, kGrey) {}
    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// True when `text` stands at (left, top) in white, `scale` pixels per font
// pixel, on `ground`.
bool shows_text(const Picture& p, const std::string& text, int left, int top, int scale, std::uint32_t ground) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::uint8_t* rows = glyph_rows(static_cast<unsigned char>(text[i]));
        for (int y = 0; y < kGlyphRows * scale; ++y)
            for (int x = 0; x < kGlyphWidth * scale; ++x) {
                const bool ink = rows[y / scale] & (0x80 >> (x / scale));
                if (p.at(left + static_cast<int>(i) * kGlyphWidth * scale + x, top + y) != (ink ? kWhite : ground))
                    return false;
            }
    }
    return true;
}

using OverlayTest = PlatformTest;

TEST_F(OverlayTest, PausedStandsLargeInTheMiddleOfADimmedPicture) {
    show_overlay("PAUSED", "", true);
    Picture p(320, 200);
    compose_overlay(machine.overlay, p.pixels.data(), p.width, p.height);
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
    show_overlay("PLAY", status, false, OverlayPlace::Bottom);
    Picture p(320, 200);
    compose_overlay(machine.overlay, p.pixels.data(), p.width, p.height);
    // Lines of 8 with 2 between, 4 of margin, then 4 to the bottom edge.
    EXPECT_TRUE(shows_text(p, "PLAY", 144, 174, 1, 0xFF202020u));
    EXPECT_TRUE(shows_text(p, status, 40, 184, 1, 0xFF202020u));
    EXPECT_EQ(p.at(0, 169), kGrey);
    EXPECT_EQ(p.at(0, 170), 0xFF202020u);
    EXPECT_EQ(p.at(0, 195), 0xFF202020u);
    EXPECT_EQ(p.at(0, 196), kGrey);

    hide_overlay();
    Picture untouched(320, 200);
    compose_overlay(machine.overlay, untouched.pixels.data(), untouched.width, untouched.height);
    EXPECT_EQ(untouched.pixels, Picture(320, 200).pixels);
}

}  // namespace
