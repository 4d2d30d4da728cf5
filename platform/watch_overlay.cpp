/*
 * Turns the state of a watched replay into lines of text, and lines of text into a pixel image.
 * watch_overlay_lines chooses the lines, a note taking precedence over the key hints, and
 * render_overlay sizes an image to them and paints the glyphs. With no lines the image stays
 * empty, with zero width and height.
 */
#include "platform/watch_overlay.h"

#include <algorithm>

#include "platform/font.h"
#include "platform/machine.h"

namespace {

constexpr std::size_t kLineLength = 48;   // characters before a note wraps
constexpr int kMargin = 3;                // dots of backing round the text
constexpr std::uint32_t kBacking = 0xB0000000u, kInk = 0xFFE0E0E0u;

// A long note broken at blanks into lines that fit.
void add_wrapped(std::vector<std::string>& lines, const std::string& text) {
    std::string line;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(at, end - at);
        // The 1 is the joining blank: a line of 40 characters still takes a word of 7 (48) but not
        // one of 8 (49). A word longer than the limit is not split and gets a line of its own.
        if (!line.empty() && line.size() + 1 + word.size() > kLineLength) {
            lines.push_back(line);
            line.clear();
        }
        if (!line.empty()) line += ' ';
        line += word;
        at = end + 1;
    }
    if (!line.empty()) lines.push_back(line);
}

}  // namespace

std::vector<std::string> watch_overlay_lines() {
    const ReplaySession& r = machine.replay;
    if (r.mode != ReplayMode::Watching) return {};
    if (!r.note.empty()) {
        std::vector<std::string> lines;
        add_wrapped(lines, r.note);
        lines.push_back("Esc to leave");
        return lines;
    }
    // Tested before the speed, so a replay paused at 4x shows the keys that work on a pause.
    if (r.paused) return {"Replay paused   Space go on   Esc end"};
    if (r.fast) return {"Replay 4x   Space pause   Right 1x   Esc end"};
    return {"Replay   Space pause   Right 4x   Esc end"};
}

OverlayImage render_overlay(const std::vector<std::string>& lines) {
    OverlayImage image;
    if (lines.empty()) return image;
    std::size_t longest = 0;
    for (const std::string& line : lines) longest = std::max(longest, line.size());
    image.width = static_cast<int>(longest) * kGlyphWidth + 2 * kMargin;
    image.height = static_cast<int>(lines.size()) * kGlyphRows + 2 * kMargin;
    image.pixels.assign(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height), kBacking);
    for (std::size_t row = 0; row < lines.size(); ++row)
        for (std::size_t column = 0; column < lines[row].size(); ++column) {
            // The cast keeps character codes above 127 from turning negative. Each glyph byte is
            // one row of dots with its highest bit leftmost, hence 0x80 >> x below.
            const std::uint8_t* glyph = glyph_rows(static_cast<unsigned char>(lines[row][column]));
            for (int y = 0; y < kGlyphRows; ++y)
                for (int x = 0; x < kGlyphWidth; ++x)
                    if (glyph[y] & (0x80 >> x)) {
                        const int px = kMargin + static_cast<int>(column) * kGlyphWidth + x;
                        const int py = kMargin + static_cast<int>(row) * kGlyphRows + y;
                        image.pixels[static_cast<std::size_t>(py) * static_cast<std::size_t>(image.width) +
                                     static_cast<std::size_t>(px)] = kInk;
                    }
        }
    return image;
}
