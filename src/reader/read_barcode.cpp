/*
 * Retries the single-row decoder on successive rows downwards until one returns something other
 * than an error text, then shapes the last failure by mode.
 */
#include "reader/read_barcode.h"

#include <algorithm>
#include <limits>

#include "reader/decode_row.h"

namespace tarvelon {

std::u16string ReadBarcode(const Canvas& canvas, std::int32_t x, std::int32_t y,
                           std::int32_t tries, std::int32_t mode) {
    tries = std::clamp(tries, kMinTries, kMaxTries);
    std::u16string result;
    // 64-bit, so that y + tries cannot overflow: y = 2147483647 with 3 tries decodes one row and
    // counts two as blank.
    for (std::int64_t row = y; row < std::int64_t{y} + tries; ++row) {
        // A row below the 32-bit range lies on no canvas.
        result = row > std::numeric_limits<std::int32_t>::max()
                     ? std::u16string(kErrorBlank)
                     : DecodeRow(canvas, x, static_cast<std::int32_t>(row));
        // Empty data between start and stop characters also ends the search.
        if (!IsReadError(result)) return result;
    }
    switch (mode) {
        case 0: return {};
        case 1: return std::u16string(kBareError);
        default: return result;
    }
}

}  // namespace tarvelon
