#pragma once

#include <cstddef>
#include <cstdint>

namespace tarvelon {

/// An 8-bit luminance picture that the caller owns: 0 is black, 255 white. Row y starts at
/// pixels + y * strideBytes; strideBytes >= widthPx.
struct LumaView {
    const std::uint8_t* pixels = nullptr;
    std::int32_t widthPx = 0;
    std::int32_t heightPx = 0;
    std::ptrdiff_t strideBytes = 0;
};

/// A picture of 8-bit samples that the caller owns: 1 channel (grey), 3 (red, green, blue) or
/// 4 (red, green, blue, alpha; alpha is drawn over white). Sample c of pixel (x, y) is at
/// pixels + y * rowStrideBytes + x * pixelStrideBytes + c; strides may be any value that
/// keeps every sample inside the caller's memory, negative ones too.
struct ImageView {
    const std::uint8_t* pixels = nullptr;
    std::int32_t widthPx = 0;
    std::int32_t heightPx = 0;
    std::int32_t channels = 1;
    std::ptrdiff_t rowStrideBytes = 0;
    std::ptrdiff_t pixelStrideBytes = 1;
};

/// The state of a symbol's check character as a reader reports it: None when none was looked
/// for.
enum class CheckState { None, Valid, Invalid };

}  // namespace tarvelon
