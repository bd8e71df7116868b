/*
 * Paints bars and spaces of given widths on one row of an in-memory canvas and compares what
 * DecodeRow returns with the expected text or error text. Symbols begin at column 20 unless a test
 * moves them, and the usual start point is 19 because the search looks for its first bar to the
 * right of x. Data and errors come back through the same string, so an empty result means a symbol
 * that holds no data. The last test also counts pixel reads, to keep the cost linear in the row.
 */
#include "reader/decode_row.h"

#include <gtest/gtest.h>

#include <limits>
#include <numeric>

#include "render/draw_barcode.h"
#include "support/memory_canvas.h"
#include "support/symbol_elements.h"

namespace tarvelon {
namespace {

using testing::MemoryCanvas;
using testing::PaintElements;
using testing::SymbolElements;

constexpr int kRow = 10;

// The worked example: *A* from column 20, element widths as listed, bar first.
const std::vector<int> kStarAP1 = {1, 4, 1, 2, 3, 2, 3, 2, 1, 2,  // start, gap
                                   3, 2, 1, 2, 1, 4, 1, 2, 3, 2,  // A, gap
                                   1, 4, 1, 2, 3, 2, 3, 2, 1};    // stop
// With P = 0 each space is one column narrower (1 or 3 instead of 2 or 4) while bars keep 1 and 3,
// so the symbol takes 47 columns instead of 61.
const std::vector<int> kStarAP0 = {1, 3, 1, 1, 3, 1, 3, 1, 1, 1,
                                   3, 1, 1, 1, 1, 3, 1, 1, 3, 1,
                                   1, 3, 1, 1, 3, 1, 3, 1, 1};

MemoryCanvas CanvasWith(const std::vector<int>& widths, int width = 200, int startColumn = 20) {
    MemoryCanvas canvas(width, 20);
    PaintElements(canvas, startColumn, kRow, widths);
    return canvas;
}

// Measures runs of equal colour from `from` to `to`, both included. The last run has no colour
// change after it, so it is added once the loop ends.
std::vector<int> RowWidthsFrom(const Canvas& canvas, int from, int to) {
    std::vector<int> widths;
    Colour current = canvas.Point(from, kRow);
    int run = 0;
    for (int c = from; c <= to; ++c) {
        const Colour colour = canvas.Point(c, kRow);
        if (colour != current) {
            widths.push_back(run);
            run = 0;
            current = colour;
        }
        ++run;
    }
    widths.push_back(run);
    return widths;
}

TEST(DecodeRow, WorkedExampleBothSettings) {
    struct Case {
        int p;
        const std::vector<int>& widths;
        int lastColumn;
    };
    for (const Case& c : {Case{1, kStarAP1, 80}, Case{0, kStarAP0, 66}}) {
        SCOPED_TRACE(c.p);
        // Seeding the sum with the start column gives the first column past the symbol: 20 + 61 -
        // 1 = 80 for P = 1.
        EXPECT_EQ(std::accumulate(c.widths.begin(), c.widths.end(), 20) - 1, c.lastColumn);
        EXPECT_EQ(DecodeRow(CanvasWith(c.widths), 19, kRow), u"A");
        // The renderer draws exactly these elements.
        MemoryCanvas drawn(200, 63);
        DrawBarcode(drawn, u"A", {c.p, 1, 0});
        EXPECT_EQ(RowWidthsFrom(drawn, 20, c.lastColumn), c.widths);
        EXPECT_EQ(drawn.Point(c.lastColumn + 1, kRow), kWhite);
    }
}

TEST(DecodeRow, ErrorTexts) {
    struct Case {
        const char* name;
        std::vector<int> widths;
        int x;
        std::u16string_view expected;
    };
    std::vector<int> badGroup = SymbolElements(u"*", 1);
    // The leading 2 is the gap after the start character and the final 2 the gap before the stop.
    // The nine between them are the character, 3 4 3 4 being its four wide elements.
    for (int w : {2, 3, 4, 3, 4, 1, 2, 1, 2, 1, 2}) badGroup.push_back(w);  // 111100000
    for (int w : SymbolElements(u"*", 1)) badGroup.push_back(w);
    // From x = 20 the one-pixel bar at column 20 is missed, which leaves 27 of the 29 elements.
    // The unrecognised cases lack either two bar widths or two space widths to tell narrow from
    // wide. The last three have whole characters but no frame at one end or the other.
    const Case cases[] = {
        {"start on the first bar", kStarAP1, 20, kErrorCheck},
        {"single bar", {3}, 19, kErrorUnrecognised},
        {"spaces of one width", {1, 2, 3, 2, 1, 2, 3}, 19, kErrorUnrecognised},
        {"bars of one width", {1, 2, 1, 4, 1}, 19, kErrorUnrecognised},
        {"group with four wide elements", badGroup, 19, kErrorFormat},
        {"lone start character", SymbolElements(u"*", 1), 19, kErrorInvalid},
        {"first character not the frame", SymbolElements(u"A*", 1), 19, kErrorInvalid},
        {"last character not the frame", SymbolElements(u"*A", 1), 19, kErrorInvalid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DecodeRow(CanvasWith(c.widths), c.x, kRow), c.expected);
    }
}

TEST(DecodeRow, FramesAndStarsInside) {
    EXPECT_EQ(DecodeRow(CanvasWith(SymbolElements(u"**", 1)), 19, kRow), u"");
    // Only the outer pair of stars is the frame; a star between them stays in the data.
    EXPECT_EQ(DecodeRow(CanvasWith(SymbolElements(u"*A*B*", 1), 300), 19, kRow), u"A*B");
}

TEST(DecodeRow, SearchWindowIs75ColumnsAfterTheStart) {
    EXPECT_EQ(DecodeRow(CanvasWith(kStarAP1, 200, 95), 20, kRow), u"A");        // x + 75
    EXPECT_EQ(DecodeRow(CanvasWith(kStarAP1, 200, 96), 20, kRow), kErrorBlank);  // x + 76
}

TEST(DecodeRow, BlankRows) {
    MemoryCanvas grey(200, 20);
    PaintElements(grey, 20, kRow, kStarAP1, 0x808080);
    MemoryCanvas nearBlack(200, 20);
    // A bar must be exactly black: even a colour value of 1 does not count.
    PaintElements(nearBlack, 20, kRow, kStarAP1, 1);
    const MemoryCanvas symbol = CanvasWith(kStarAP1);
    EXPECT_EQ(DecodeRow(MemoryCanvas(200, 20), 19, kRow), kErrorBlank);
    EXPECT_EQ(DecodeRow(grey, 19, kRow), kErrorBlank);
    EXPECT_EQ(DecodeRow(nearBlack, 19, kRow), kErrorBlank);
    EXPECT_EQ(DecodeRow(symbol, 19, -1), kErrorBlank);
    EXPECT_EQ(DecodeRow(symbol, 19, 20), kErrorBlank);
    // Column 70 is within 75 columns of the start, but the canvas has only 60, so the search
    // leaves it first.
    EXPECT_EQ(DecodeRow(CanvasWith(kStarAP1, 60, 70), 0, kRow), kErrorBlank);  // edge first
}

// Start points used to be added to without a check and could overflow.
TEST(DecodeRow, StartPointsNearTheIntegerLimits) {
    constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
    constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
    const MemoryCanvas symbol = CanvasWith(kStarAP1);
    for (auto [x, y] : {std::pair{kMax, kRow}, std::pair{kMax - 10, kRow}, std::pair{kMin, kRow},
                        std::pair{19, kMax}, std::pair{19, kMin}, std::pair{kMax, kMax}}) {
        EXPECT_EQ(DecodeRow(symbol, x, y), kErrorBlank) << x << "," << y;
    }
    // Left of the canvas the search meets outside pixels before any bar.
    EXPECT_EQ(DecodeRow(CanvasWith(kStarAP1, 200, 5), -50, kRow), kErrorBlank);
}

TEST(DecodeRow, StretchLimits) {
    struct Case {
        int p;
        int stretch;
        bool reads;
    };
    // The widest space is (3 + P) times the stretch: 20 and 21 columns still read, 24 in both
    // failing cases does not.
    const Case cases[] = {{1, 2, true}, {1, 5, true}, {1, 6, false},
                          {0, 3, true}, {0, 7, true}, {0, 8, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "P=" << c.p << " x" << c.stretch);
        const MemoryCanvas canvas = CanvasWith(SymbolElements(u"*A*", c.p, c.stretch), 800);
        EXPECT_EQ(DecodeRow(canvas, 19, kRow), c.reads ? u"A" : kErrorUnrecognised);
    }
}

TEST(DecodeRow, RunOfTwiceTheWidestSpaceIsStillAnElement) {
    // Stretched 3 times with P = 1 the widest space is 12, so a run of 24 after the stop
    // character ends calibration but is still an element; 25 ends the symbol.
    for (auto [space, expected] : {std::pair{24, kErrorCheck}, std::pair{25, std::u16string_view(u"A")}}) {
        std::vector<int> widths = SymbolElements(u"*A*", 1, 3);
        // Taken as an element, the space and the bar after it make 31 elements, where three
        // characters with their two gaps have 29.
        widths.push_back(space);
        widths.push_back(3);
        EXPECT_EQ(DecodeRow(CanvasWith(widths, 800), 19, kRow), expected) << space;
    }
}

TEST(DecodeRow, MidpointWidthIsWide) {
    // A's first bar is wide (3): at the bar midpoint 2 it stays wide. Its wide space (4, P=1)
    // at the space midpoint 3 stays wide too.
    std::vector<int> bar = kStarAP1;
    // Index 10 is A's first bar, after nine start elements and a gap. Other bars still measure 1
    // and 3, so the midpoint stays (1 + 3) / 2 = 2.
    bar[10] = 2;
    std::vector<int> space = kStarAP1;
    space[15] = 3;
    EXPECT_EQ(DecodeRow(CanvasWith(bar), 19, kRow), u"A");
    EXPECT_EQ(DecodeRow(CanvasWith(space), 19, kRow), u"A");
}

TEST(DecodeRow, SymbolEndingAtTheRightEdge) {
    // The last bar fills the last column, so the canvas edge has to end the symbol without a white
    // margin.
    EXPECT_EQ(DecodeRow(CanvasWith(kStarAP1, 81), 19, kRow), u"A");
    EXPECT_EQ(DecodeRow(CanvasWith(kStarAP0, 67), 19, kRow), u"A");
}

TEST(DecodeRow, TwoColoursInOneSpaceSplitIt) {
    MemoryCanvas canvas = CanvasWith(kStarAP1);
    // The space of 4 becomes runs of 2, 1 and 1, which raises the element count from 29 to 31.
    canvas.Set(23, kRow, 0x808080);  // third pixel of the start character's wide space
    EXPECT_EQ(DecodeRow(canvas, 19, kRow), kErrorCheck);
}

TEST(DecodeRow, PixelReadsStayWithinTheLinearBudget) {
    std::u16string text = u"*";
    for (int i = 0; i < 100; ++i) text += Code39Chars[i % 43];
    text += u'*';
    for (int p = 0; p <= 1; ++p) {
        const std::vector<int> widths = SymbolElements(text, p);
        const MemoryCanvas canvas = CanvasWith(widths, 20 + std::accumulate(widths.begin(), widths.end(), 0) + 40);
        canvas.pointReads = 0;
        // Stops here on a failed read, since a decode that gives up early could meet the budget
        // without proving anything.
        ASSERT_EQ(DecodeRow(canvas, 19, kRow), text.substr(1, text.size() - 2));
        // Step 1: one read; calibration: w + 3 per run plus 25; decoding: w + 2 per
        // element plus 2 * MaxSpace + 2 (MaxSpace = 3 + p).
        const auto runs = static_cast<long long>(widths.size());
        const long long width = std::accumulate(widths.begin(), widths.end(), 0LL);
        // For P = 0, 102 characters of 15 columns and 101 gaps of 1 give width 1631 and 1019 runs,
        // so the budget is 8391 reads. Walking the row again for each run would take over 1.6
        // million.
        const long long budget = 1 + (width + 3 * runs + 25) + (width + 2 * runs + 2 * (3 + p) + 2);
        EXPECT_LE(canvas.pointReads, budget);
    }
}

}  // namespace
}  // namespace tarvelon
