#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tarvelon {

/// Opaque pixels as QImage's RGB32 holds them, 0xFFRRGGBB (the top byte is not looked at):
/// row y starts at pixels + y * stridePx and holds widthPx pixels.
struct RgbPixels {
    const std::uint32_t* pixels = nullptr;
    std::int32_t widthPx = 0;
    std::int32_t heightPx = 0;
    std::ptrdiff_t stridePx = 0;
};

/// How EncodePng writes a file beyond the pixels themselves.
struct PngOptions {
    /// Written as pHYs when both are positive.
    int dotsPerMeterX = 0;
    int dotsPerMeterY = 0;
};

/// Encodes pixels as PNG in the smallest lossless form their colours allow: grey at 1, 2, 4
/// or 8 bits when every pixel is grey and the levels fit the depth (black and white is 1
/// bit), else a palette of 1 to 8 bits for up to 256 colours, else 8-bit RGB. The whole file.
std::vector<std::uint8_t> EncodePng(const RgbPixels& pixels, const PngOptions& options);

}  // namespace tarvelon
