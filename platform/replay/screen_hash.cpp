/*
 * Boils a screen down to one 64-bit number and folds such numbers into a running history, byte by
 * byte, so the order of screens counts as well as their content.
 */
#include "platform/replay/replay.h"
#include "platform/screen/screen.h"

namespace {

// FNV-1a, 64 bits: quick over a screenful, and any changed byte changes it.
constexpr std::uint64_t kOffset = 0xcbf29ce484222325ULL, kPrime = 0x100000001b3ULL;

void mix(std::uint64_t& h, std::uint8_t byte) { h = (h ^ byte) * kPrime; }

// Shifts take the low byte first whatever the machine's own byte order, so 0x0140 goes in as 40 01
// 00 00 everywhere.
void mix_number(std::uint64_t& h, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) mix(h, static_cast<std::uint8_t>(v >> (8 * i)));
}

}  // namespace

std::uint64_t screen_hash(const ScreenModel& screen) {
    std::uint64_t h = kOffset;
    mix_number(h, static_cast<std::uint32_t>(screen.mode));
    mix_number(h, static_cast<std::uint32_t>(screen.width));
    mix_number(h, static_cast<std::uint32_t>(screen.height));
    for (const std::uint8_t p : screen.pixels) mix(h, p);
    for (const Rgb6& c : screen.palette) {
        mix(h, c.r);
        mix(h, c.g);
        mix(h, c.b);
    }
    return h;
}

std::uint64_t chain_hash(std::uint64_t history, std::uint64_t next) {
    std::uint64_t h = history ^ kOffset;
    for (int i = 0; i < 8; ++i) mix(h, static_cast<std::uint8_t>(next >> (8 * i)));
    return h;
}
