#include "cli/find_symbol.h"

#include "canvas/canvas.h"
#include "reader/decode_row.h"
#include "reader/read_barcode.h"

namespace tarvelon {
namespace {

// A quiet zone narrower than this is taken for a space inside some symbol, not for the
// margin before one.
constexpr std::int32_t kMinQuietPx = 10;

}  // namespace

std::u16string FindSymbol(const Canvas& canvas, std::int32_t widthPx, std::int32_t heightPx) {
    const std::int32_t middle = heightPx / 2;
    for (std::int32_t i = 0; i < 2 * heightPx; ++i) {
        // 0, +1, -1, +2, -2, ... from the middle row.
        const std::int32_t offset = i % 2 == 0 ? -(i / 2) : i / 2 + 1;
        const std::int32_t row = middle + offset;
        if (row < 0 || row >= heightPx) continue;
        std::int32_t nonBlackRun = 0;
        bool fromEdge = true;
        for (std::int32_t column = 0; column < widthPx; ++column) {
            if (canvas.Point(column, row) != kBlack) {
                ++nonBlackRun;
                continue;
            }
            if (fromEdge || nonBlackRun >= kMinQuietPx) {
                // The decoder never reads its start column; it looks right of it.
                std::u16string result = ReadBarcode(canvas, column - 1, row, 1, 3);
                if (!IsReadError(result)) return result;
            }
            fromEdge = false;
            nonBlackRun = 0;
        }
    }
    return std::u16string(kErrorBlank);
}

}  // namespace tarvelon
