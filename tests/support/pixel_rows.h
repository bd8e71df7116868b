#pragma once

#include <cstdint>

#include "reader/row_decoder.h"
#include "support/memory_canvas.h"

namespace tarvelon::testing {

/// The canvas's pixels as the search reads a picture's rows.
inline PixelRows RowsOf(const MemoryCanvas& canvas) {
    PixelRows rows;
    rows.pixels = reinterpret_cast<const std::uint32_t*>(canvas.Pixels());
    rows.widthPx = canvas.Width();
    rows.heightPx = canvas.Height();
    rows.stridePx = canvas.Width();
    return rows;
}

}  // namespace tarvelon::testing
