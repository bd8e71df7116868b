#pragma once

#include <cstdint>

#include "reader/row_decoder.h"
#include "support/memory_canvas.h"

namespace tarvelon::testing {

/// The canvas's pixels as the search reads a picture's rows.
inline PixelRows RowsOf(const MemoryCanvas& canvas) {
    PixelRows rows;
    rows.rgb = {reinterpret_cast<const std::uint32_t*>(canvas.Pixels()), canvas.Width(),
                canvas.Height(), std::ptrdiff_t{canvas.Width()} * 4};
    return rows;
}

}  // namespace tarvelon::testing
