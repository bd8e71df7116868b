#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tarvelon/pixels.h"

namespace tarvelon {

/// Opaque pixels as QImage's RGB32 holds them, 0xFFRRGGBB: the top byte is not looked at
/// (QImage's ARGB32 of an opaque picture reads the same).
using RgbView = PixelView<std::uint32_t>;

/// A picture that owns its pixels, row after row without padding: widthPx * heightPx of
/// them, the memory kept when it is drawn again at another size.
template <typename Pixel>
struct Picture {
    std::int32_t widthPx = 0;
    std::int32_t heightPx = 0;
    std::vector<Pixel> pixels;

    /// Valid while the picture lives and keeps its size.
    PixelView<Pixel> View() const {
        return {pixels.data(), widthPx, heightPx,
                std::ptrdiff_t{widthPx} * std::ptrdiff_t(sizeof(Pixel))};
    }
};

/// A picture of 0xFFRRGGBB pixels, as RgbView reads them.
using RgbPicture = Picture<std::uint32_t>;
/// An 8-bit luminance picture, as LumaView reads it.
using GreyPicture = Picture<std::uint8_t>;

}  // namespace tarvelon
