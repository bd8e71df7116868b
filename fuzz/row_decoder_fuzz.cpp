// The run-based row decoder and search against the reader through Point, on a memory canvas:
// every start of every row must read the same, and the search must find the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "reader/decode_row.h"
#include "reader/read_barcode.h"
#include "reader/row_decoder.h"
#include "support/memory_canvas.h"

namespace {

using tarvelon::Colour;

// Each byte is one run: the top two bits its colour (black, white twice as often, or else
// grey or the value that Point gives outside the canvas), the low five its width less one.
// 0xFF ends a row. Rows are cut at kMaxWidth so that reading every start stays quick.
constexpr int kMaxWidth = 320;
constexpr int kMaxRows = 4;

std::vector<std::vector<Colour>> RowsFrom(const std::uint8_t* data, std::size_t size) {
    std::vector<std::vector<Colour>> rows(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0xFF) {
            if (rows.size() == kMaxRows) break;
            rows.emplace_back();
            continue;
        }
        const unsigned kind = data[i] >> 6;
        const Colour colour = kind == 0        ? tarvelon::kBlack
                              : kind < 3       ? tarvelon::kWhite
                              : data[i] & 0x20 ? Colour{0x00808080}
                                               : tarvelon::kOutside;
        const int width = 1 + (data[i] & 0x1F);
        for (int k = 0; k < width && int(rows.back().size()) < kMaxWidth; ++k)
            rows.back().push_back(colour);
    }
    return rows;
}

std::u16string SearchThroughPoint(const tarvelon::Canvas& canvas, std::int32_t width,
                                  std::int32_t height) {
    const std::int32_t middle = height / 2;
    for (std::int32_t i = 0; i < 2 * height; ++i) {
        const std::int32_t row = middle + (i % 2 == 0 ? -(i / 2) : i / 2 + 1);
        if (row < 0 || row >= height) continue;
        std::int32_t nonBlack = 0;
        bool fromEdge = true;
        for (std::int32_t column = 0; column < width; ++column) {
            if (canvas.Point(column, row) != tarvelon::kBlack) {
                ++nonBlack;
                continue;
            }
            if (fromEdge || nonBlack >= 10) {
                std::u16string result = tarvelon::ReadBarcode(canvas, column - 1, row, 1, 3);
                if (!tarvelon::IsReadError(result)) return result;
            }
            fromEdge = false;
            nonBlack = 0;
        }
    }
    return std::u16string(tarvelon::kErrorBlank);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::vector<Colour>> rows = RowsFrom(data, size);
    int width = 1;
    for (const auto& row : rows) width = std::max(width, int(row.size()));
    tarvelon::testing::MemoryCanvas canvas(width, int(rows.size()));
    for (int y = 0; y < int(rows.size()); ++y)
        for (int x = 0; x < int(rows[y].size()); ++x) canvas.Set(x, y, rows[y][x]);

    tarvelon::RowDecoder decoder;
    const auto* pixels = reinterpret_cast<const std::uint32_t*>(canvas.Pixels());
    for (int y = 0; y < canvas.Height(); ++y) {
        decoder.Assign(pixels + std::size_t(y) * width, width, 0xFFFFFFFF);
        for (int x = -2; x <= width; ++x) {
            if (decoder.Decode(x) != tarvelon::DecodeRow(canvas, x, y)) std::abort();
        }
    }
    tarvelon::PixelRows picture;
    picture.rgb = {pixels, width, canvas.Height(), std::ptrdiff_t{width} * 4};
    if (tarvelon::SearchRows(picture) != SearchThroughPoint(canvas, width, canvas.Height()))
        std::abort();
    return 0;
}
