// The text font, for the core that prints and the headless twin that reads
// text back. Bit 7 of each row byte is the leftmost pixel.
#pragma once

#include <cstdint>

constexpr int kGlyphWidth = 8;
constexpr int kGlyphRows = 8;

// Eight row bytes of the glyph for code-page-437 character c; all zero for
// characters the font has no drawing of.
const std::uint8_t* glyph_rows(unsigned char c);
