#include "read/exact_geometry.h"

#include <gtest/gtest.h>

#include <functional>

#include "read/read_picture.h"
#include "reader/decode_row.h"
#include "support/memory_canvas.h"
#include "support/pixel_rows.h"
#include "support/symbol_elements.h"

namespace tarvelon {
namespace {

using testing::MemoryCanvas;
using testing::PaintElements;
using testing::RowsOf;
using testing::SymbolElements;

// The symbol `text` framed by start and stop characters, on rows top to bottom - 1.
void PaintSymbol(MemoryCanvas& canvas, int column, int top, int bottom, std::u16string_view text) {
    const std::vector<int> widths = SymbolElements(u"*" + std::u16string(text) + u"*", 1, 2);
    for (int row = top; row < bottom; ++row) PaintElements(canvas, column, row, widths);
}

// What the exact search finds, taken the long way: the text SearchRows reads, then the first
// row (from the middle out) and start whose DecodeRow through Point reads that text, measured
// by ExactSymbolAt.
std::optional<ScannedSymbol> SearchedThenPlaced(const MemoryCanvas& canvas) {
    const PixelRows rows = RowsOf(canvas);
    const std::u16string text = SearchRows(rows);
    if (IsReadError(text)) return std::nullopt;
    const std::int32_t middle = canvas.Height() / 2;
    for (std::int32_t i = 0; i < 2 * canvas.Height(); ++i) {
        const std::int32_t row = middle + (i % 2 == 0 ? -(i / 2) : i / 2 + 1);
        if (row < 0 || row >= canvas.Height()) continue;
        std::int32_t nonBlack = 0;
        bool fromEdge = true;
        for (std::int32_t column = 0; column < canvas.Width(); ++column) {
            if (canvas.Point(column, row) != kBlack) {
                ++nonBlack;
                continue;
            }
            if ((fromEdge || nonBlack >= 10) && DecodeRow(canvas, column - 1, row) == text)
                return ExactSymbolAt(rows, column - 1, row, text);
            fromEdge = false;
            nonBlack = 0;
        }
    }
    return std::nullopt;
}

struct PictureCase {
    const char* name;
    std::u16string_view text;  // what is found; empty for nothing
    std::function<void(MemoryCanvas&)> paint;
};

// FindExactSymbol searches once and places what it found on the same pass; each picture
// names the mistake that would make it disagree with searching first and placing after.
TEST(FindExactSymbol, FindsAndPlacesWhatTheSearchThenThePlacingFind) {
    const PictureCase cases[] = {
        // Nothing to find: no place either.
        {"blank", u"", [](MemoryCanvas&) {}},
        // A search that gave up before the last rows of the middle-out order.
        {"near the top", u"TOP-1", [](MemoryCanvas& c) { PaintSymbol(c, 20, 2, 30, u"TOP-1"); }},
        {"on the bottom row", u"LOW",
         [](MemoryCanvas& c) { PaintSymbol(c, 20, 199, 200, u"LOW"); }},
        // Rows taken top down instead of from the middle out: the upper symbol would win.
        {"two symbols, the lower nearer the middle", u"BELOW",
         [](MemoryCanvas& c) {
             PaintSymbol(c, 20, 10, 90, u"ABOVE");
             PaintSymbol(c, 20, 105, 190, u"BELOW");
         }},
        // The row below the middle comes before the one above, at the same distance.
        {"two symbols as near the middle", u"DOWN",
         [](MemoryCanvas& c) {
             PaintSymbol(c, 20, 60, 100, u"UP");
             PaintSymbol(c, 20, 101, 140, u"DOWN");
         }},
        // On the row found, the first start that decodes, not the first black run or the
        // last symbol.
        {"a lone bar before the symbol", u"AFTER",
         [](MemoryCanvas& c) {
             PaintSymbol(c, 40, 90, 110, u"AFTER");
             for (int row = 80; row < 120; ++row) c.Set(1, row, kBlack);
         }},
        {"two symbols on one row", u"L",
         [](MemoryCanvas& c) {
             PaintSymbol(c, 10, 95, 105, u"L");
             PaintSymbol(c, 260, 95, 105, u"R2");
         }},
        // A bar closer than the quiet zone to the symbol is no start; the symbol's own bar
        // after it is none either, so neither decodes there.
        {"a bar too close before the symbol", u"FAR",
         [](MemoryCanvas& c) {
             PaintSymbol(c, 30, 20, 40, u"FAR");
             PaintSymbol(c, 30, 100, 130, u"NEAR");
             for (int row = 100; row < 130; ++row) c.Set(25, row, kBlack);
         }},
        // One row alone: found and placed with one line agreed.
        {"a single row", u"ONE", [](MemoryCanvas& c) { PaintSymbol(c, 20, 150, 151, u"ONE"); }},
    };
    for (const PictureCase& row : cases) {
        SCOPED_TRACE(row.name);
        MemoryCanvas canvas(600, 200);
        row.paint(canvas);
        const std::optional<ScannedSymbol> expected = SearchedThenPlaced(canvas);
        const std::optional<ScannedSymbol> found = FindExactSymbol(RowsOf(canvas));
        ASSERT_EQ(found.has_value(), expected.has_value());
        ASSERT_EQ(found.has_value(), !row.text.empty());
        if (!found) continue;
        EXPECT_EQ(found->text, row.text);
        EXPECT_EQ(found->text, expected->text);
        EXPECT_EQ(found->linesAgreed, expected->linesAgreed);
        for (std::size_t k = 0; k < found->corners.size(); ++k) {
            EXPECT_EQ(found->corners[k].x, expected->corners[k].x) << "corner " << k;
            EXPECT_EQ(found->corners[k].y, expected->corners[k].y) << "corner " << k;
        }
    }
}

// The rows a symbol covers are those next to each other that decode to its text; rows that
// hold the same pixels as one that does are taken without decoding them. Each picture has a
// row that differs from its neighbour where a count that took a row for its neighbour's twin,
// or ran past the picture's edge, would disagree with decoding every row.
TEST(ExactSymbolAt, CoversTheRowsThatDecodeToTheText) {
    constexpr int kColumn = 20;
    const auto notch = [](MemoryCanvas& c, int row) {
        // The start character's first bar, gone on this row only.
        for (int x = kColumn; c.Point(x, row) == kBlack; ++x) c.Set(x, row, kWhite);
    };
    struct Case {
        const char* name;
        std::u16string_view text;
        std::function<void(MemoryCanvas&)> paint;
    };
    const Case cases[] = {
        {"the same pixels on every row", u"SAME",
         [](MemoryCanvas& c) { PaintSymbol(c, kColumn, 40, 80, u"SAME"); }},
        {"a notched bar above and below", u"CUT",
         [&](MemoryCanvas& c) {
             PaintSymbol(c, kColumn, 10, 90, u"CUT");
             notch(c, 30);
             notch(c, 70);
         }},
        // The stop character's last bar gone, on a symbol that reaches past the middle of
        // the row: rows that differ only near their right end.
        {"a stop character without its last bar", u"END-CUT",
         [](MemoryCanvas& c) {
             PaintSymbol(c, kColumn, 20, 80, u"END-CUT");
             for (const int row : {35, 75}) {
                 int last = c.Width() - 1;
                 while (c.Point(last, row) != kBlack) --last;
                 while (c.Point(last, row) == kBlack) c.Set(last--, row, kWhite);
             }
         }},
        {"stray pixels beside the symbol on some rows", u"STRAY",
         [](MemoryCanvas& c) {
             PaintSymbol(c, kColumn, 30, 70, u"STRAY");
             for (int row = 35; row < 65; row += 3) c.Set(590, row, kBlack);
         }},
        {"another symbol straight above", u"LOWER",
         [](MemoryCanvas& c) {
             PaintSymbol(c, kColumn, 10, 45, u"UPPER");
             PaintSymbol(c, kColumn, 45, 90, u"LOWER");
         }},
        {"from the top edge to the bottom edge", u"EDGE",
         [](MemoryCanvas& c) { PaintSymbol(c, kColumn, 0, 100, u"EDGE"); }},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        MemoryCanvas canvas(600, 100);
        row.paint(canvas);
        constexpr int kMiddle = 60;
        // Decoded from the column before the first bar, as the search starts.
        constexpr int start = kColumn - 1;
        ASSERT_EQ(DecodeRow(canvas, start, kMiddle), row.text);
        int top = kMiddle, bottom = kMiddle;
        while (top > 0 && DecodeRow(canvas, start, top - 1) == row.text) --top;
        while (bottom + 1 < canvas.Height() && DecodeRow(canvas, start, bottom + 1) == row.text)
            ++bottom;
        // The same picture as RGB pixels and as grey levels.
        const PixelRows rgb = RowsOf(canvas);
        std::vector<std::uint8_t> levels(std::size_t(canvas.Width()) * canvas.Height());
        for (int y = 0; y < canvas.Height(); ++y)
            for (int x = 0; x < canvas.Width(); ++x)
                levels[std::size_t(y) * canvas.Width() + x] = canvas.Point(x, y) == kBlack ? 0 : 255;
        const PixelRows grey = GreyRows({levels.data(), canvas.Width(), canvas.Height(), canvas.Width()});
        for (const PixelRows& rows : {rgb, grey}) {
            const ScannedSymbol symbol = ExactSymbolAt(rows, start, kMiddle, row.text);
            EXPECT_EQ(symbol.linesAgreed, bottom - top + 1);
            EXPECT_EQ(symbol.corners[0].y, top);
            EXPECT_EQ(symbol.corners[2].y, bottom + 1);
        }
    }
}

// Pictures come with their rows padded (QImage, Cairo and NumPy strides are in bytes and may
// exceed the pixels); the padding is filled with black so that a row found by a stride taken
// in the wrong unit, or by the width in the stride's place, reads as something else.
TEST(PixelRows, PaddedRowsReadAsTheirPixels) {
    MemoryCanvas canvas(600, 60);
    PaintSymbol(canvas, 40, 5, 25, u"PAD-1");
    PaintSymbol(canvas, 20, 32, 58, u"PAD-22");
    const PixelRows plain = RowsOf(canvas);
    const std::int32_t w = canvas.Width(), h = canvas.Height();
    const auto* pixels = reinterpret_cast<const std::uint32_t*>(canvas.Pixels());

    constexpr std::int32_t kPadPx = 7;
    std::vector<std::uint32_t> rgb(std::size_t(w + kPadPx) * std::size_t(h), 0);
    std::vector<std::uint8_t> grey(std::size_t(w + kPadPx) * std::size_t(h), 0);
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x) {
            const std::uint32_t p = pixels[std::size_t(y) * std::size_t(w) + std::size_t(x)];
            rgb[std::size_t(y) * std::size_t(w + kPadPx) + std::size_t(x)] = p;
            grey[std::size_t(y) * std::size_t(w + kPadPx) + std::size_t(x)] = std::uint8_t(p);
        }
    PixelRows paddedRgb = plain;
    paddedRgb.rgb = {rgb.data(), w, h, std::ptrdiff_t{w + kPadPx} * 4};
    const PixelRows paddedGrey = GreyRows({grey.data(), w, h, w + kPadPx});

    const std::optional<ScannedSymbol> expected = FindExactSymbol(plain);
    ASSERT_TRUE(expected);
    EXPECT_EQ(expected->text, u"PAD-22");
    for (const auto& [name, rows] : {std::pair{"rgb", paddedRgb}, std::pair{"grey", paddedGrey}}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(SearchRows(rows), SearchRows(plain));
        const std::optional<ScannedSymbol> found = FindExactSymbol(rows);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->text, expected->text);
        EXPECT_EQ(found->linesAgreed, expected->linesAgreed);
        for (std::size_t k = 0; k < found->corners.size(); ++k) {
            EXPECT_EQ(found->corners[k].x, expected->corners[k].x) << "corner " << k;
            EXPECT_EQ(found->corners[k].y, expected->corners[k].y) << "corner " << k;
        }
        // A press on the upper symbol, and the luminance the scan reader gets.
        const ReadOutcome pressed = ReadAtPoint(rows, 30, 10, 1, true);
        ASSERT_EQ(pressed.symbols.size(), 1u);
        EXPECT_EQ(pressed.symbols[0].text, u"PAD-1");
        EXPECT_EQ(pressed.symbols[0].linesAgreed, 20);
        std::vector<std::uint8_t> seen;
        ReadPictureByScan(rows, true, [&](const LumaView& luma) {
            for (std::int32_t y = 0; y < luma.heightPx; ++y)
                seen.insert(seen.end(), luma.Row(y), luma.Row(y) + luma.widthPx);
            return ScanResult{};
        });
        ASSERT_EQ(seen.size(), std::size_t(w) * std::size_t(h));
        for (std::size_t i = 0; i < seen.size(); ++i)
            ASSERT_EQ(seen[i], std::uint8_t(pixels[i])) << "pixel " << i;
    }
}

// The search passes over rows with too few black pixels for a symbol; the counts are taken
// in blocks and a tail, so a count that lost the tail, a block's last lanes or the colour
// mask would pass over a row that holds a symbol's bars.
TEST(HasBlackPixels, CountsEveryPixelOfTheRow) {
    struct Case {
        const char* name;
        int widthPx;
        std::vector<int> black;  // columns
        bool enough;             // at least kMinDecodedBlackPx
    };
    std::vector<int> blockEnds, tail, spread;
    for (int k = 0; k < 10; ++k) {
        blockEnds.push_back(64 * k + 63);
        tail.push_back(640 + k);
        spread.push_back(7 * k + 3);
    }
    const std::vector<int> nine(spread.begin(), spread.end() - 1);
    const Case cases[] = {
        {"ten spread over blocks", 650, spread, true},
        {"nine", 650, nine, false},
        {"ten at the ends of blocks", 650, blockEnds, true},
        {"ten in the tail past the last block", 650, tail, true},
        {"a row narrower than a block", 12, {0, 1, 2, 3, 4, 5, 6, 7, 8, 11}, true},
        {"an empty row", 0, {}, false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // White, with the alpha byte set as in a QImage; black is 0 under the mask only.
        std::vector<std::uint32_t> pixels(std::size_t(row.widthPx), 0xFFFFFFFFu);
        std::vector<std::uint8_t> samples(std::size_t(row.widthPx), 255);
        for (const int x : row.black) {
            pixels[std::size_t(x)] = 0xFF000000u;
            samples[std::size_t(x)] = 0;
        }
        EXPECT_EQ(HasBlackPixels(pixels.data(), row.widthPx, 0x00FFFFFF, kMinDecodedBlackPx),
                  row.enough);
        EXPECT_EQ(HasZeroSamples(samples.data(), row.widthPx, kMinDecodedBlackPx), row.enough);
        // Without the mask the alpha byte makes every pixel a colour.
        EXPECT_FALSE(HasBlackPixels(pixels.data(), row.widthPx, 0xFFFFFFFF, 1));
    }
}

}  // namespace
}  // namespace tarvelon
