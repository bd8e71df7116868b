#include "reader/row_decoder.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <numeric>
#include <random>

#include "reader/decode_row.h"
#include "reader/read_barcode.h"
#include "render/draw_barcode.h"
#include "support/memory_canvas.h"
#include "support/pixel_rows.h"
#include "support/symbol_elements.h"

namespace tarvelon {
namespace {

using testing::MemoryCanvas;
using testing::PaintElements;
using testing::RowsOf;
using testing::SymbolElements;

constexpr Colour kGrey = 0x00808080;

// The search as it reads through Point: every start decoded on its own by the reader.
std::u16string SearchThroughPoint(const Canvas& canvas, std::int32_t width, std::int32_t height) {
    const std::int32_t middle = height / 2;
    for (std::int32_t i = 0; i < 2 * height; ++i) {
        const std::int32_t row = middle + (i % 2 == 0 ? -(i / 2) : i / 2 + 1);
        if (row < 0 || row >= height) continue;
        std::int32_t nonBlack = 0;
        bool fromEdge = true;
        for (std::int32_t column = 0; column < width; ++column) {
            if (canvas.Point(column, row) != kBlack) {
                ++nonBlack;
                continue;
            }
            if (fromEdge || nonBlack >= 10) {
                std::u16string result = ReadBarcode(canvas, column - 1, row, 1, 3);
                if (!IsReadError(result)) return result;
            }
            fromEdge = false;
            nonBlack = 0;
        }
    }
    return std::u16string(kErrorBlank);
}

// Element widths of a symbol of `text` (with its frame) whose spaces and gaps are at least
// ten pixels, so that every bar after a space is also one of the search's starts.
std::vector<int> QuietSpacedElements(std::u16string_view text) {
    std::vector<int> widths;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i > 0) widths.push_back(10);
        const std::string_view pattern = Code39Patterns[CharValue(text[i], true)];
        for (int k = 0; k < 9; ++k) {
            const int wide = pattern[k] - '0';
            widths.push_back(k % 2 == 0 ? 1 + 2 * wide : 10 + 12 * wide);
        }
    }
    return widths;
}

// Many start characters in a row, all read alike, with one character near the end made
// invalid (a fourth wide bar): every start reads up to it and fails there.
std::vector<int> StarsWithOneBroken(int stars) {
    std::vector<int> widths = QuietSpacedElements(std::u16string(std::size_t(stars), u'*'));
    widths[widths.size() - 19] = 3;  // the first bar of the last but one character
    return widths;
}

struct Picture {
    const char* name;
    std::function<MemoryCanvas()> make;
    std::vector<int> rows;  // rows to compare at every start
};

MemoryCanvas Drawn(std::u16string_view data, const BarOptions& options) {
    MemoryCanvas canvas(405, 63);
    DrawBarcode(canvas, data, options);
    return canvas;
}

MemoryCanvas OneRow(const std::vector<int>& widths, int width, int column,
                    const std::function<void(MemoryCanvas&)>& touch = {}) {
    MemoryCanvas canvas(width, 1);
    PaintElements(canvas, column, 0, widths);
    if (touch) touch(canvas);
    return canvas;
}

MemoryCanvas Striped(int width, int height) {
    MemoryCanvas canvas(width, height);
    for (int x = 0; x < width; x += 11) canvas.Line(x, 0, x, height, kBlack);
    return canvas;
}

MemoryCanvas RandomRows(unsigned seed) {
    std::mt19937 random(seed);
    MemoryCanvas canvas(600, 8);
    const Colour colours[] = {kBlack, kWhite, kGrey, kOutside};
    for (int y = 0; y < canvas.Height(); ++y) {
        for (int x = 0; x < canvas.Width();) {
            const int run = 1 + int(random() % (y < 4 ? 5u : 30u));
            const Colour colour = colours[random() % (y % 2 == 0 ? 2u : 4u)];
            for (int i = 0; i < run; ++i) canvas.Set(x++, y, colour);
        }
    }
    return canvas;
}

const std::vector<Picture>& Pictures() {
    static const std::vector<Picture> pictures = {
        {"drawn_defaults",
         [] {
             return Drawn(u"A1", {1, 1, 0});
         },
         {0, 1, 30, 49, 60}},
        {"drawn_narrow_checked_no_text",
         [] {
             return Drawn(u"CODE-39 $/+%", {0, 0, 1});
         },
         {1, 40}},
        // The stop character's last bar on the last column: the edge ends the symbol.
        {"symbol_at_right_edge",
         [] {
             const std::vector<int> widths = SymbolElements(u"*AB*", 1);
             return OneRow(widths, 20 + std::accumulate(widths.begin(), widths.end(), 0), 20);
         },
         {0}},
        {"symbol_from_left_edge", [] { return OneRow(SymbolElements(u"*Z*", 0), 120, 0); }, {0}},
        // Spaces of another colour, and one space split into two colours.
        {"grey_and_split_spaces",
         [] {
             return OneRow(SymbolElements(u"*K9*", 1), 200, 30, [](MemoryCanvas& c) {
                 for (int x = 0; x < c.Width(); ++x)
                     if (c.Point(x, 0) == kWhite && x > 40 && x < 60) c.Set(x, 0, kGrey);
                 c.Set(31, 0, kGrey);
             });
         },
         {0}},
        // Pixels of the value that Point gives outside the canvas, inside the row: at both
        // ends, in the quiet zone and in the symbol.
        {"edge_value_inside",
         [] {
             return OneRow(SymbolElements(u"*1*", 1), 140, 20, [](MemoryCanvas& c) {
                 c.Set(0, 0, kOutside);
                 c.Set(1, 0, kOutside);
                 c.Set(10, 0, kOutside);
                 c.Set(45, 0, kOutside);
                 c.Set(139, 0, kOutside);
             });
         },
         {0}},
        // Used to read past the runs: a row of that value alone is a single run.
        {"edge_value_only",
         [] {
             MemoryCanvas canvas(3, 2);
             for (int x = 0; x < 3; ++x) canvas.Set(x, 1, kOutside);
             return canvas;
         },
         {0, 1}},
        {"element_widths_at_the_limits",
         [] {
             return OneRow({1, 22, 1, 23, 2, 22, 22, 44, 1, 45, 3, 21, 1, 2, 22, 1}, 300, 5);
         },
         {0}},
        {"stripes", [] { return Striped(300, 3); }, {0, 2}},
        {"quiet_spaced_symbol",
         [] { return OneRow(QuietSpacedElements(u"*TARVELON*"), 1400, 50); },
         {0}},
        {"stars_with_one_broken", [] { return OneRow(StarsWithOneBroken(12), 1800, 60); }, {0}},
        {"random_rows_1", [] { return RandomRows(1); }, {0, 1, 2, 3, 4, 5, 6, 7}},
        {"random_rows_2", [] { return RandomRows(2); }, {0, 1, 2, 3, 4, 5, 6, 7}},
    };
    return pictures;
}

// Catches a run-based decode that differs from the pixel one anywhere: a partly read first
// bar, a run cut where only the colour class changes, the edge's value met inside the row, a
// stretch of calibration or elements cut one run early or late, an error of the wrong kind.
TEST(RowDecoder, EveryStartReadsAsDecodeRow) {
    for (const Picture& picture : Pictures()) {
        SCOPED_TRACE(picture.name);
        const MemoryCanvas canvas = picture.make();
        RowDecoder decoder;
        for (int y : picture.rows) {
            decoder.Assign(reinterpret_cast<const std::uint32_t*>(canvas.Pixels()) +
                               std::size_t(y) * canvas.Width(),
                           canvas.Width(), 0xFFFFFFFF);
            std::vector<std::int32_t> starts = {std::numeric_limits<std::int32_t>::min(),
                                                std::numeric_limits<std::int32_t>::max() - 75,
                                                std::numeric_limits<std::int32_t>::max()};
            for (int x = -80; x <= canvas.Width() + 2; ++x) starts.push_back(x);
            int decoded = 0;
            for (std::int32_t x : starts) {
                const std::u16string expected = DecodeRow(canvas, x, y);
                decoded += !IsReadError(expected);
                ASSERT_EQ(decoder.Decode(x), expected) << "row " << y << ", start " << x;
            }
            SCOPED_TRACE(decoded);
        }
    }
}

// Grey rows are read as runs of their own bytes, sixteen at a time. Catches a run cut or
// missed at a block's first pixel or in the tail after the last whole block, a level other
// than 0 taken for black, a row of one level, and kinds written for pixels that begin no run.
TEST(RowDecoder, GreyRowsReadAsTheirColourValues) {
    struct Row {
        const char* name;
        std::vector<std::uint8_t> levels;
    };
    std::vector<Row> rows;
    std::mt19937 random(5);
    for (int width : {0, 1, 15, 16, 17, 33, 47, 250}) {
        const std::size_t size = static_cast<std::size_t>(width);
        std::vector<std::uint8_t> noise(size), runs(size);
        for (auto& v : noise) v = std::uint8_t(random() % 4 == 0 ? 0 : random() % 256);
        for (int x = 0; x < width;) {
            const int run = 1 + int(random() % 24);
            const std::uint8_t level = std::uint8_t(random() % 3 == 0 ? 0 : 255 - random() % 2);
            for (int i = 0; i < run && x < width; ++i) runs[std::size_t(x++)] = level;
        }
        rows.push_back({"noise", noise});
        rows.push_back({"runs", runs});
        rows.push_back({"one level", std::vector<std::uint8_t>(std::size_t(width), 0)});
    }
    // A drawing's row as JPEG leaves it: bars of 0 and 1, spaces of 254 and 255.
    {
        const std::vector<int> widths = SymbolElements(u"*J7*", 2, 2);
        std::vector<std::uint8_t> row(20, 255);
        for (std::size_t k = 0; k < widths.size(); ++k)
            for (int i = 0; i < widths[k]; ++i)
                row.push_back(std::uint8_t(k % 2 == 0 ? (i == 1 ? 1 : 0) : (i == 0 ? 254 : 255)));
        row.resize(row.size() + 40, 255);
        rows.push_back({"ringing drawing", row});
        for (auto& v : row) v = v == 1 ? 0 : v == 254 ? 255 : v;
        rows.push_back({"clean drawing", row});
    }
    RowDecoder grey, widened;
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.name) + ", width " + std::to_string(row.levels.size()));
        const std::int32_t width = std::int32_t(row.levels.size());
        const std::vector<std::uint32_t> values(row.levels.begin(), row.levels.end());
        grey.Assign(row.levels.data(), width);
        widened.Assign(values.data(), width, 0xFFFFFFFF);
        for (std::int32_t x = -2; x <= width; ++x) ASSERT_EQ(grey.Decode(x), widened.Decode(x)) << x;
        std::u16string greyText, widenedText;
        std::int32_t greyStart = -1, widenedStart = -1;
        EXPECT_EQ(grey.FindInRow(10, &greyText, &greyStart),
                  widened.FindInRow(10, &widenedText, &widenedStart));
        EXPECT_EQ(greyText, widenedText);
        EXPECT_EQ(greyStart, widenedStart);
        EXPECT_EQ(grey.Work().runsVisited, widened.Work().runsVisited);
    }
    // The drawings read, so that the comparison above covers a decode that succeeds.
    grey.Assign(rows.back().levels.data(), std::int32_t(rows.back().levels.size()));
    EXPECT_EQ(grey.Decode(0), u"J7");
}

// Catches a search that takes its starts, rows or order differently from reading every
// start through Point: a start taken after fewer than ten non-black pixels, the first black
// run of a row missed, rows taken top-down instead of from the middle out.
TEST(RowDecoder, SearchFindsWhatReadingEveryStartFinds) {
    std::vector<std::pair<const char*, MemoryCanvas>> canvases;
    for (const Picture& picture : Pictures()) canvases.emplace_back(picture.name, picture.make());
    {
        // Two symbols: the one nearer the middle row wins, below before above.
        MemoryCanvas canvas(300, 40);
        PaintElements(canvas, 20, 5, SymbolElements(u"*UP*", 1));
        PaintElements(canvas, 20, 21, SymbolElements(u"*DOWN*", 1));
        PaintElements(canvas, 20, 19, SymbolElements(u"*ABOVE*", 1));
        canvases.emplace_back("nearest_the_middle_below_first", canvas);
    }
    {
        // After a start that fails, a second symbol on the same row, 9 then 10 pixels on.
        MemoryCanvas canvas(400, 2);
        const int end = PaintElements(canvas, 3, 0, {1, 2, 3});
        PaintElements(canvas, end + 9, 0, SymbolElements(u"*NINE*", 1));
        const int end2 = PaintElements(canvas, 3, 1, {1, 2, 3});
        PaintElements(canvas, end2 + 10, 1, SymbolElements(u"*TEN*", 1));
        canvases.emplace_back("quiet_zone_of_nine_and_ten", canvas);
    }
    for (const auto& [name, canvas] : canvases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(SearchRows(RowsOf(canvas)),
                  SearchThroughPoint(canvas, canvas.Width(), canvas.Height()));
    }
}

// Symbols that the search must not pass over when it screens its starts on the start
// character's first elements: each must read, through Point as through the search.
TEST(RowDecoder, SearchKeepsEveryStartThatReads) {
    struct Element {
        int width;
        Colour colour;
    };
    auto paint = [](const std::vector<Element>& elements) {
        MemoryCanvas canvas(200, 1);
        int column = 12;
        for (const Element& element : elements)
            for (int i = 0; i < element.width; ++i) canvas.Set(column++, 0, element.colour);
        return canvas;
    };
    // Wide elements only one pixel wider than narrow ones.
    std::vector<Element> close;
    // After the start character's wide space, bars are drawn in white and grey and spaces in
    // black, and black runs are wider than white ones: its first narrow "space" is a black run
    // wider than its wide space, told apart only by the kinds of runs.
    std::vector<Element> swapped;
    const std::u16string_view text = u"*A*";
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::string pattern(Code39Patterns[CharValue(text[i], true)]);
        if (i > 0) pattern.insert(pattern.begin(), '0');  // the gap before the character
        for (std::size_t k = 0; k < pattern.size(); ++k) {
            const bool wide = pattern[k] == '1';
            const bool bar = (k % 2 == 0) == (i == 0);
            close.push_back({wide ? 2 : 1, bar ? kBlack : kWhite});
            const std::size_t element = swapped.size();
            if (element == 0)
                swapped.push_back({4, kBlack});
            else if (element == 1)
                swapped.push_back({3, kWhite});
            else if (bar) {
                // Grey where a white run would merge with its white neighbour: after the
                // wide space, and before the white margin.
                const bool last = i + 1 == text.size() && k + 1 == pattern.size();
                swapped.push_back({wide ? 3 : 1, element == 2 || last ? kGrey : kWhite});
            } else
                swapped.push_back({wide ? 6 : 4, kBlack});
        }
    }
    for (const auto& [name, elements] :
         {std::pair{"one_pixel_wider", close}, std::pair{"kinds_swapped", swapped}}) {
        SCOPED_TRACE(name);
        const MemoryCanvas canvas = paint(elements);
        const std::u16string read = SearchThroughPoint(canvas, canvas.Width(), canvas.Height());
        EXPECT_EQ(read, u"A");
        EXPECT_EQ(SearchRows(RowsOf(canvas)), read);
    }
}

// A decoder keeps the rows that read nothing, and a row like one of them reads nothing: a row
// that reads must never be taken for one kept because the two share some of what the search
// depends on. Catches a row taken for a kept one by its run boundaries alone (its black
// pixels or its pixels of the edge's value differ), by its bits alone (its width or the quiet
// zone asked for differs).
TEST(RowDecoder, RowLikeOneThatReadNothingStillReads) {
    using Row = std::vector<std::uint32_t>;
    const std::vector<int> elements = SymbolElements(u"*AB*", 1);
    // *AB* from column 20, in a row of width pixels (white elsewhere).
    auto symbolRow = [&](int width) {
        Row row(std::size_t(width), kWhite);
        bool bar = true;
        std::size_t column = 20;
        for (int w : elements) {
            for (int i = 0; i < w; ++i) row[column++] = bar ? kBlack : kWhite;
            bar = !bar;
        }
        return row;
    };
    const std::size_t firstSpace = 21;  // the start character's first (wide) space
    const int symbolEnd = 20 + std::accumulate(elements.begin(), elements.end(), 0);
    struct Case {
        const char* name;
        Row readsNothing, reads;
        std::int64_t quietNothing = 10, quietReads = 10;
    };
    std::vector<Case> cases;
    {
        // The first bar a level above black: the same runs, another black run first.
        Row grey = symbolRow(200);
        grey[20] = 0x00010101;
        cases.push_back({"black_pixels_differ", grey, symbolRow(200)});
    }
    {
        // A space of the edge's value ends calibration there; a grey one does not.
        Row edge = symbolRow(200), other = symbolRow(200);
        for (std::size_t x = firstSpace; x < firstSpace + 4; ++x) {
            edge[x] = kOutside;
            other[x] = 0x00808080;
        }
        cases.push_back({"edge_value_differs", edge, other});
    }
    {
        // Nine pixels after a black one: no quiet zone of ten, one of nine.
        Row row = symbolRow(200);
        row[10] = kBlack;
        cases.push_back({"quiet_zone_differs", row, row, 10, 9});
    }
    {
        // A margin of 5 reads as one more element, one of 25 ends the symbol: the same bits.
        cases.push_back({"width_differs", symbolRow(symbolEnd + 5), symbolRow(symbolEnd + 25)});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RowDecoder decoder;
        std::u16string text;
        decoder.Assign(c.readsNothing.data(), std::int32_t(c.readsNothing.size()), 0xFFFFFFFF);
        EXPECT_FALSE(decoder.FindInRow(c.quietNothing, &text));
        decoder.Assign(c.reads.data(), std::int32_t(c.reads.size()), 0xFFFFFFFF);
        std::int32_t start = -1;
        EXPECT_TRUE(decoder.FindInRow(c.quietReads, &text, &start));
        EXPECT_EQ(text, u"AB");
        EXPECT_EQ(decoder.Decode(start), u"AB");
        // The row kept still reads nothing, from its kept copy.
        decoder.Assign(c.readsNothing.data(), std::int32_t(c.readsNothing.size()), 0xFFFFFFFF);
        EXPECT_FALSE(decoder.FindInRow(c.quietNothing, &text));
    }
}

// Used to go wrong: every start walked to the end of its row again, so a picture with a black
// column every 11 pixels (every column a start) cost rows x columns^2 / 11 pixel reads, and a
// row of start characters broken near its end made every start read every character after
// it. The work per pixel must stay the same as the pictures grow.
TEST(RowDecoder, SearchWorkIsLinearInThePixels) {
    struct Case {
        const char* name;
        std::function<MemoryCanvas(int)> make;  // by size step
    };
    const Case cases[] = {
        {"stripes", [](int n) { return Striped(100 * n, 100 * n); }},
        {"stars_with_one_broken",
         [](int n) {
             MemoryCanvas canvas(71 * (200 * n - 1) + 120, 3);
             for (int y = 0; y < 3; ++y)
                 PaintElements(canvas, 60, y, StarsWithOneBroken(200 * n - 1));
             return canvas;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double perPixelAtFirst = 0;
        for (int n : {1, 2, 4, 8}) {
            const MemoryCanvas canvas = c.make(n);
            DecodeWork work;
            EXPECT_TRUE(IsReadError(SearchRows(RowsOf(canvas), &work)));
            const double pixels = double(canvas.Width()) * canvas.Height();
            EXPECT_EQ(work.pixelsRead, std::int64_t(pixels)) << n;
            const double perPixel = double(work.pixelsRead + work.runsVisited) / pixels;
            if (n == 1) perPixelAtFirst = perPixel;
            EXPECT_LE(perPixel, 4.0) << n;
            EXPECT_LE(perPixel, 1.1 * perPixelAtFirst) << n;
        }
    }
}

}  // namespace
}  // namespace tarvelon
