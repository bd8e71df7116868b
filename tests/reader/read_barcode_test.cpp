/*
 * Checks how ReadBarcode tries row y and the rows below it until one decodes, and what it returns
 * when none does. The canvas records which rows were read, so the tests can tell how far the
 * search went as well as its result. The mode argument changes only the form of a final failure.
 */
#include "reader/read_barcode.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>

#include "reader/decode_row.h"
#include "support/memory_canvas.h"
#include "support/symbol_elements.h"

namespace tarvelon {
namespace {

using testing::MemoryCanvas;
using testing::PaintElements;
using testing::SymbolElements;

constexpr int kY = 5;

// On a blank canvas no row decodes, so the rows recorded are the full number of tries after
// clamping.
std::set<std::int32_t> RowsTried(std::int32_t tries) {
    const MemoryCanvas blank(200, 40);
    blank.rowsRead.clear();
    ReadBarcode(blank, 19, kY, tries, 3);
    return blank.rowsRead;
}

std::set<std::int32_t> Rows(int from, int count) {
    std::set<std::int32_t> rows;
    for (int i = 0; i < count; ++i) rows.insert(from + i);
    return rows;
}

TEST(ReadBarcode, TriesAreClampedToOneThroughTwelve) {
    struct Case {
        std::int32_t tries;
        int rows;
    };
    for (const Case& c : {Case{0, 1}, Case{-5, 1}, Case{std::numeric_limits<std::int32_t>::min(), 1},
                          Case{1, 1}, Case{3, 3}, Case{12, 12}, Case{13, 12},
                          Case{std::numeric_limits<std::int32_t>::max(), 12}}) {
        EXPECT_EQ(RowsTried(c.tries), Rows(kY, c.rows)) << c.tries;
    }
}

TEST(ReadBarcode, FirstRowThatDecodesEndsTheSearch) {
    MemoryCanvas canvas(200, 40);
    // Three tries would also reach the B row, so reading just rows 5 and 6 shows that the search
    // stopped at A.
    PaintElements(canvas, 20, kY + 1, SymbolElements(u"*A*", 1));
    PaintElements(canvas, 20, kY + 2, SymbolElements(u"*B*", 1));
    canvas.rowsRead.clear();
    EXPECT_EQ(ReadBarcode(canvas, 19, kY, 3, 3), u"A");
    EXPECT_EQ(canvas.rowsRead, Rows(kY, 2));
}

TEST(ReadBarcode, EmptyDataIsASuccess) {
    MemoryCanvas canvas(200, 40);
    PaintElements(canvas, 20, kY, SymbolElements(u"**", 1));
    canvas.rowsRead.clear();
    for (int mode : {0, 1, 3}) EXPECT_EQ(ReadBarcode(canvas, 19, kY, 5, mode), u"");
    // Mode 0 also returns an empty string on failure, so the text alone proves nothing there. With
    // five tries allowed, reading only row 5 shows that the empty data counted as success.
    EXPECT_EQ(canvas.rowsRead, Rows(kY, 1));
}

TEST(ReadBarcode, FormsOfAFinalFailure) {
    // Row y is blank; row y + 1 holds a single bar, which cannot be recognised.
    MemoryCanvas canvas(200, 40);
    PaintElements(canvas, 20, kY + 1, {3});
    struct Case {
        std::int32_t mode;
        std::u16string_view expected;
    };
    // The error kept is that of the last row tried, unrecognised rather than blank. Modes other
    // than 0 and 1, negative ones included, return it unchanged.
    for (const Case& c : {Case{0, u""}, Case{1, u"错误"}, Case{2, kErrorUnrecognised},
                          Case{3, kErrorUnrecognised}, Case{-1, kErrorUnrecognised}}) {
        EXPECT_EQ(ReadBarcode(canvas, 19, kY, 2, c.mode), c.expected) << c.mode;
    }
    // With one try only the blank row is read, so its own error comes back.
    EXPECT_EQ(ReadBarcode(canvas, 19, kY, 1, 3), DecodeRow(canvas, 19, kY));
}

// Rows below the start used to be counted in 32 bits and could overflow.
TEST(ReadBarcode, RowsNearTheIntegerLimit) {
    const MemoryCanvas canvas(200, 40);
    constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
    EXPECT_EQ(ReadBarcode(canvas, kMax, kMax, 12, 3), kErrorBlank);
    // Rows kMax - 3 to kMax take four of the twelve tries; the fifth would no longer fit in 32
    // bits.
    EXPECT_EQ(ReadBarcode(canvas, 19, kMax - 3, 12, 1), u"错误");
}

}  // namespace
}  // namespace tarvelon
