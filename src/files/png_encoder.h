#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "render/picture.h"

namespace tarvelon {

/// How EncodePng writes a file beyond the pixels themselves.
struct PngOptions {
    /// Written as pHYs when both are positive.
    int dotsPerMeterX = 0;
    int dotsPerMeterY = 0;
};

/// Encodes pixels as PNG in the smallest lossless form their colours allow: grey at 1, 2, 4
/// or 8 bits when every pixel is grey and the levels fit the depth (black and white is 1
/// bit), else a palette of 1 to 8 bits for up to 256 colours, else 8-bit RGB. The whole file.
std::vector<std::uint8_t> EncodePng(const RgbView& pixels, const PngOptions& options);

}  // namespace tarvelon
