// The scaler's blends of two rows of 8-bit channels, per channel
// (a * (256 - w) + b * w + 128) >> 8, written two ways with the same sums:
// bytewise for compilers that vectorise it, pairwise (two channels per
// multiply) for wasm without SIMD. Counts are in bytes, whole pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace blend_rows {

// Each 16-bit lane peaks at 255 * 256 + 128, so no lane carries into the next.
inline std::uint32_t blend(std::uint32_t a, std::uint32_t b, std::uint32_t w) {
    const std::uint32_t keep = 256 - w;
    const std::uint32_t rb =
        (((a & 0x00FF00FFu) * keep + (b & 0x00FF00FFu) * w + 0x00800080u) >> 8) & 0x00FF00FFu;
    const std::uint32_t ag =
        (((a >> 8) & 0x00FF00FFu) * keep + ((b >> 8) & 0x00FF00FFu) * w + 0x00800080u) & 0xFF00FF00u;
    return rb | ag;
}

inline void bytewise(const std::uint8_t* __restrict a, const std::uint8_t* __restrict b, std::uint16_t w,
                     std::uint8_t* __restrict out, std::size_t count) {
    const std::uint16_t keep = static_cast<std::uint16_t>(256 - w);
    for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<std::uint8_t>((a[i] * keep + b[i] * w + 128) >> 8);
}

// `weights` holds one byte per channel.
inline void bytewise_weighted(const std::uint8_t* __restrict a, const std::uint8_t* __restrict b,
                              const std::uint8_t* __restrict weights, std::uint8_t* __restrict out, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint16_t w = weights[i];
        out[i] = static_cast<std::uint8_t>((a[i] * (256 - w) + b[i] * w + 128) >> 8);
    }
}

inline void pairwise(const std::uint8_t* __restrict a, const std::uint8_t* __restrict b, std::uint16_t w,
                     std::uint8_t* __restrict out, std::size_t count) {
    std::uint32_t pa, pb;
    for (std::size_t i = 0; i < count; i += 4) {
        std::memcpy(&pa, a + i, 4);
        std::memcpy(&pb, b + i, 4);
        const std::uint32_t p = blend(pa, pb, w);
        std::memcpy(out + i, &p, 4);
    }
}

// The four channels of a pixel share their weight, as the scaler plans them.
inline void pairwise_weighted(const std::uint8_t* __restrict a, const std::uint8_t* __restrict b,
                              const std::uint8_t* __restrict weights, std::uint8_t* __restrict out, std::size_t count) {
    std::uint32_t pa, pb;
    for (std::size_t i = 0; i < count; i += 4) {
        std::memcpy(&pa, a + i, 4);
        std::memcpy(&pb, b + i, 4);
        const std::uint32_t p = blend(pa, pb, weights[i]);
        std::memcpy(out + i, &p, 4);
    }
}

}  // namespace blend_rows
