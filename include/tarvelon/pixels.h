#pragma once

#include <cstddef>
#include <cstdint>

namespace tarvelon {

/// Rows of pixels that someone else owns, one Pixel a pixel: row y starts y * strideBytes
/// bytes after pixels and holds widthPx pixels; strideBytes >= widthPx * sizeof(Pixel).
/// Counting the stride in bytes, as QImage's bytesPerLine and NumPy's strides do, lets any
/// row padding through. Spelt PixelView<Pixel>, which names LumaView for 8-bit pixels.
template <typename Pixel>
struct BasicPixelView {
    const Pixel* pixels = nullptr;
    std::int32_t widthPx = 0;
    std::int32_t heightPx = 0;
    std::ptrdiff_t strideBytes = 0;

    /// Row y's first pixel (precondition: 0 <= y < heightPx).
    const Pixel* Row(std::int32_t y) const {
        return reinterpret_cast<const Pixel*>(reinterpret_cast<const unsigned char*>(pixels) +
                                              std::ptrdiff_t{y} * strideBytes);
    }
};

/// An 8-bit luminance picture that the caller owns: 0 is black, 255 white. Row y starts at
/// pixels + y * strideBytes; strideBytes >= widthPx. The 8-bit PixelView, with the same
/// members; a plain struct of its own, so that it keeps its name in the library's symbols
/// and designated initializers.
struct LumaView {
    const std::uint8_t* pixels = nullptr;
    std::int32_t widthPx = 0;
    std::int32_t heightPx = 0;
    std::ptrdiff_t strideBytes = 0;

    /// Row y's first pixel (precondition: 0 <= y < heightPx).
    const std::uint8_t* Row(std::int32_t y) const {
        return pixels + std::ptrdiff_t{y} * strideBytes;
    }
};

namespace pixels_detail {
template <typename Pixel>
struct ViewOf {
    using Type = BasicPixelView<Pixel>;
};
template <>
struct ViewOf<std::uint8_t> {
    using Type = LumaView;
};
}  // namespace pixels_detail

/// The view of pictures of Pixel: LumaView for std::uint8_t, BasicPixelView otherwise. Both
/// have the members and the Row of BasicPixelView.
template <typename Pixel>
using PixelView = typename pixels_detail::ViewOf<Pixel>::Type;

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
