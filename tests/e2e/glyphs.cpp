// Prints the game's font, one line per character: code, then the eight row
// bytes in hex. The window tests read text off captures with it.
#include <cstdio>

#include "platform/screen/font.h"

int main() {
    for (int c = 0; c < 256; ++c) {
        const std::uint8_t* rows = glyph_rows(static_cast<unsigned char>(c));
        std::printf("%d", c);
        for (int r = 0; r < kGlyphRows; ++r) std::printf(" %02x", rows[r]);
        std::printf("\n");
    }
}
