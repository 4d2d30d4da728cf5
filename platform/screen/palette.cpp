/*
 * Packs, stores and widens palette colours of six bits a channel, with red lowest in the packed
 * form.
 */
#include "platform/machine/backend.h"
#include "platform/screen/screen.h"

std::int32_t pack_color(int red, int green, int blue) {
    return (red & 63) + 256 * (green & 63) + 65536 * (blue & 63);
}

void set_palette_entry(int index, std::int32_t packed) {
    if (index < 0 || index > 255) return;
    const auto bits = static_cast<std::uint32_t>(packed);
    const Rgb6 color{static_cast<std::uint8_t>(bits & 63), static_cast<std::uint8_t>((bits >> 8) & 63),
                     static_cast<std::uint8_t>((bits >> 16) & 63)};
    Rgb6& entry = machine::screen.palette[static_cast<std::size_t>(index)];
    // The version rises only on a real change, while the backend hears of every write to a valid
    // index.
    if (!(entry == color)) {
        entry = color;
        ++machine::screen.palette_version;
    }
    machine::backend->palette_written(index, color);
}

std::uint32_t rgb6_to_rgb8(Rgb6 c) {
    // The top two bits are repeated at the bottom to fill the range: 63 gives 252 + 3 = 255, and 0
    // stays 0.
    auto widen = [](std::uint8_t v) -> std::uint32_t { return ((v & 63u) << 2) | ((v & 63u) >> 4); };
    return (widen(c.r) << 16) | (widen(c.g) << 8) | widen(c.b);
}
