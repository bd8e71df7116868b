/*
 * Finds the place of a symbol whose text is already known by decoding rows again. PlaceExactSymbol
 * looks for a row and start column that read as the text, then ExactSymbolAt measures the bars
 * along that row and takes in the neighbouring rows that read the same.
 */
#include "cli/exact_geometry.h"

#include "canvas/canvas.h"
#include "reader/decode_row.h"

namespace tarvelon {
namespace {

// As in the search: a shorter white run is a space inside a symbol.
constexpr std::int32_t kMinQuietPx = 10;
// The decoder looks this far right of its start column for the first bar.
constexpr std::int32_t kSearchWindowPx = 75;

}  // namespace

ScannedSymbol ExactSymbolAt(const Canvas& canvas, std::int32_t x, std::int32_t y,
                            std::u16string_view text) {
    ScannedSymbol symbol;
    symbol.text = text;
    std::int64_t first = std::int64_t{x} + 1;
    while (first <= std::int64_t{x} + kSearchWindowPx &&
           canvas.Point(std::int32_t(first), y) != kBlack)
        ++first;
    // Start, data and stop characters of nine elements each, with a gap between two.
    const std::int64_t symbolChars = std::int64_t(text.size()) + 2;
    // Ten runs a character with its gap, less the gap after the last: "AB" gives 4 characters and
    // 39 runs, 20 bars and 19 spaces.
    const std::int64_t runs = symbolChars * 10 - 1;
    std::int64_t end = first;
    // Leaves end one column past the last bar; the kOutside test stops a white run at the
    // picture's edge.
    for (std::int64_t run = 0; run < runs; ++run) {
        const bool bar = run % 2 == 0;
        while ((canvas.Point(std::int32_t(end), y) == kBlack) == bar &&
               canvas.Point(std::int32_t(end), y) != kOutside)
            ++end;
    }
    std::int32_t top = y, bottom = y;
    while (top > 0 && DecodeRow(canvas, x, top - 1) == text) --top;
    while (DecodeRow(canvas, x, bottom + 1) == text) ++bottom;
    const double left = double(first), right = double(end);
    symbol.corners = {PointPx{left, double(top)}, PointPx{right, double(top)},
                      PointPx{right, double(bottom) + 1}, PointPx{left, double(bottom) + 1}};
    symbol.angleDeg = 0;
    // Both end rows count: rows 10 to 14 make 5 lines, with the lower corners at 15.
    symbol.linesAgreed = bottom - top + 1;
    return symbol;
}

std::optional<ScannedSymbol> PlaceExactSymbol(const Canvas& canvas, std::int32_t widthPx,
                                              std::int32_t heightPx, std::u16string_view text) {
    const std::int32_t middle = heightPx / 2;
    for (std::int32_t i = 0; i < 2 * heightPx; ++i) {
        // Gives 0, 1, -1, 2, -2 and so on: a height of 5 tries rows 2, 3, 1, 4, 0.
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
            // The row's first bar may stand at any distance from the edge; a later one is tried
            // after 10 non-black columns, not after 9.
            if ((fromEdge || nonBlackRun >= kMinQuietPx) &&
                DecodeRow(canvas, column - 1, row) == text)
                return ExactSymbolAt(canvas, column - 1, row, text);
            fromEdge = false;
            nonBlackRun = 0;
        }
    }
    return std::nullopt;
}

}  // namespace tarvelon
