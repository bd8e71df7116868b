#pragma once

#include <cstdint>

namespace tarvelon {

/// A row of 0xAARRGGBB pixels as 8-bit luminance, one byte a pixel:
/// (299 R + 587 G + 114 B) / 1000 rounded, the weighting of Rec. 601 that scanners use.
inline void LumaRow(const std::uint32_t* pixels, std::uint8_t* out, std::int32_t widthPx) {
    for (std::int32_t x = 0; x < widthPx; ++x) {
        const std::uint32_t p = pixels[x];
        out[x] = std::uint8_t(
            (299 * ((p >> 16) & 0xFF) + 587 * ((p >> 8) & 0xFF) + 114 * (p & 0xFF) + 500) / 1000);
    }
}

}  // namespace tarvelon
