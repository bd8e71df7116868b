/*
 * Checks the bar drawing against a canvas that records what is asked of it: its log holds clears,
 * pen moves and prints in order, its lines hold the strokes of the bars, and Point gives the
 * resulting pixel. The expected numbers come from one layout: the symbol starts at column 20 and a
 * character takes 16 + 5P columns, trailing gap included, where P is the first option. The other
 * two options turn on the text and the check character.
 */
#include "render/draw_barcode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/memory_canvas.h"

namespace tarvelon {
namespace {

using testing::MemoryCanvas;

// A wide bar is three adjacent one-pixel strokes, so it adds three entries. The entries keep the
// drawing order, which is why tests can take the last one as the symbol's right edge.
std::vector<int> LineColumns(const MemoryCanvas& canvas) {
    std::vector<int> columns;
    for (const auto& line : canvas.lines) columns.push_back(line.x1);
    return columns;
}

MemoryCanvas Drawn(std::u16string_view data, BarOptions options, int width = 405) {
    MemoryCanvas canvas(width, 63);
    // Tests compare the whole log, so it must start with DrawBarcode's own first call.
    canvas.log.clear();
    DrawBarcode(canvas, data, options);
    return canvas;
}

bool Contains(const std::vector<int>& columns, int column) {
    return std::find(columns.begin(), columns.end(), column) != columns.end();
}

TEST(DrawBarcode, StartCharacterColumns) {
    struct Case {
        int p;
        std::vector<int> startColumns;
        int nextStart;
    };
    // Bars are 1 or 3 columns wide for both values of P, but spaces grow from 1 or 3 columns to 2
    // or 4. The wide space after the first bar therefore puts the second bar at 20 + 1 + 3 = 24 or
    // at 20 + 1 + 4 = 25.
    const Case cases[] = {
        {0, {20, 24, 26, 27, 28, 30, 31, 32, 34}, 36},
        {1, {20, 25, 28, 29, 30, 33, 34, 35, 38}, 41},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.p);
        // An empty-looking symbol "**" would be refused, so read the start character off "0".
        const MemoryCanvas canvas = Drawn(u"0", {c.p, 0, 0});
        const std::vector<int> columns = LineColumns(canvas);
        ASSERT_GE(columns.size(), 9u);
        EXPECT_EQ(std::vector<int>(columns.begin(), columns.begin() + 9), c.startColumns);
        EXPECT_EQ(columns[9], c.nextStart);  // "0" starts with a bar
    }
}

TEST(DrawBarcode, TypicalEventLowerCaseA1WithDefaults) {
    MemoryCanvas canvas(405, 63);
    canvas.log.clear();
    DrawBarcode(canvas, u"a1", BarOptions{});
    EXPECT_EQ(canvas.log, (std::vector<std::u16string>{u"Cls", u"CurrentX=49", u"CurrentY=50",
                                                        u"Print(A1,stay)@49,50"}));
    // The symbol is *A1*, and each of its four characters has two wide and three narrow bars: 4 *
    // (2 * 3 + 3) = 36 strokes. The last column is 20 + 4 * 21 - 3 = 101.
    ASSERT_EQ(canvas.lines.size(), 36u);
    EXPECT_EQ(canvas.lines.front().x1, 20);
    EXPECT_EQ(canvas.lines.back().x1, 101);
    for (const auto& line : canvas.lines) {
        EXPECT_EQ(line.x1, line.x2);
        EXPECT_EQ(line.y1, 1);
        EXPECT_EQ(line.y2, 50);
        EXPECT_EQ(line.colour, kBlack);
    }
    EXPECT_EQ(canvas.Point(20, 1), kBlack);
    EXPECT_EQ(canvas.Point(20, 49), kBlack);
    // A stroke's y2 is exclusive: it ends at 50, so row 49 is the last black one and row 50 is
    // left to the text.
    EXPECT_EQ(canvas.Point(20, 50), kWhite);
    EXPECT_EQ(canvas.Point(20, 0), kWhite);
}

TEST(DrawBarcode, WholeCallWorkedExamples) {
    struct Case {
        const char* name;
        BarOptions options;
        std::vector<std::u16string> log;
        std::size_t lineCount;
        std::vector<int> characterStarts;
        int lastColumn;
        int bottomRow;
    };
    // The text starts at column 35 + n * (5 + 2P), so two characters give 49 or 45. The check
    // character, 10 + 1 = 11 or B, is printed where that text ended, or at the origin when the
    // text is off and nothing has moved the pen. Without text the bars reach down to 58 instead of
    // 50.
    const Case cases[] = {
        {"P H C on", {1, 1, 1},
         {u"Cls", u"CurrentX=49", u"CurrentY=50", u"Print(A1,stay)@49,50", u"Print(_B,end)@65,50"},
         45, {20, 41, 62, 83, 104}, 122, 50},
        {"P off", {0, 1, 0}, {u"Cls", u"CurrentX=45", u"CurrentY=50", u"Print(A1,stay)@45,50"},
         36, {20, 36, 52, 68}, 82, 50},
        {"text off, check on", {1, 0, 1}, {u"Cls", u"Print(_B,end)@0,0"}, 45,
         {20, 41, 62, 83, 104}, 122, 58},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MemoryCanvas canvas = Drawn(u"a1", c.options);
        EXPECT_EQ(canvas.log, c.log);
        const std::vector<int> columns = LineColumns(canvas);
        EXPECT_EQ(columns.size(), c.lineCount);
        for (int start : c.characterStarts) EXPECT_TRUE(Contains(columns, start)) << start;
        EXPECT_EQ(columns.back(), c.lastColumn);
        EXPECT_EQ(canvas.lines.back().y2, c.bottomRow);
    }
}

TEST(DrawBarcode, EverySymbolCharacterHasTheSameWidth) {
    for (int p = 0; p <= 1; ++p) {
        // A wide element is 2 columns wider than a narrow one for bars and spaces alike, so $ / +
        // %, with three wide spaces, match the characters with two wide bars and one wide space: 5
        // + 4 * (1 + P) + 3 * 2 + (1 + P) = 16 + 5P. Any other width would shift the stop
        // character and with it the last column.
        for (char16_t c : std::u16string_view(u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%")) {
            const MemoryCanvas canvas = Drawn(std::u16string(1, c), {p, 1, 0});
            // Three characters; the last drawn column is 20 + 3 * (16 + 5P) - P - 2.
            EXPECT_EQ(canvas.lines.back().x1, 20 + 3 * (16 + 5 * p) - p - 2) << char(c) << " P=" << p;
        }
    }
}

TEST(DrawBarcode, LowerCaseDrawsLikeUpperCase) {
    const MemoryCanvas lower = Drawn(u"code 39", {1, 1, 1});
    const MemoryCanvas upper = Drawn(u"CODE 39", {1, 1, 1});
    EXPECT_EQ(lower.log, upper.log);
    EXPECT_EQ(LineColumns(lower), LineColumns(upper));
}

TEST(DrawBarcode, InvalidDataPrintsOnlyTheFirstBadCharacter) {
    struct Case {
        const char* name;
        std::u16string data;
        std::u16string shown;
    };
    const Case cases[] = {
        {"star", u"A*B", u"*"},
        {"first of two", u"ab_c%!", u"_"},
        {"accented letter under the ASCII mapping", u"1Ab\u00E7", u"\u00E7"},
        {"sharp s keeps its length", u"stra\u00DFe", u"\u00DF"},
        // Used to show only the first half of the pair.
        {"surrogate pair shown whole", u"AB\U0001F600C", u"\U0001F600"},
        {"lone high surrogate", u"A\xD83D", u"\xD83D"},
        {"lone low surrogate", u"A\xDE00", u"\xDE00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MemoryCanvas canvas = Drawn(c.data, {1, 1, 1});
        // The second Cls comes just before the message. Text and check character are switched on
        // here, yet neither may be printed beside it.
        EXPECT_EQ(canvas.log, (std::vector<std::u16string>{
                                  u"Cls", u"Cls", u"Print(" + c.shown + u" 字符无效,end)@0,0"}));
        EXPECT_TRUE(canvas.lines.empty());
    }
}

TEST(DrawBarcode, InvalidCharacterIsShownInTheGivenUpperCase) {
    MemoryCanvas canvas(405, 63);
    canvas.log.clear();
    // The message shows the character after the mapping, so a mapping that changes the accented
    // letter must change the printed one too.
    DrawBarcode(canvas, u"x\u00E9", BarOptions{}, [](char16_t c) -> char16_t {
        return c == u'\u00E9' ? u'\u00C9' : AsciiUpperCase(c);
    });
    EXPECT_EQ(canvas.log.back(), u"Print(\u00C9 字符无效,end)@0,0");
}

TEST(DrawBarcode, EmptyTextOnlyClears) {
    // The three bits of the counter run through all eight option sets. Even with the check
    // character on, no data means no print.
    for (int options = 0; options < 8; ++options) {
        const MemoryCanvas canvas = Drawn(u"", {options & 1, (options >> 1) & 1, (options >> 2) & 1});
        EXPECT_EQ(canvas.log, (std::vector<std::u16string>{u"Cls"}));
        EXPECT_TRUE(canvas.lines.empty());
    }
}

TEST(DrawBarcode, CheckCharacterIsDrawnBeforeStop) {
    // ABC sums to 33: X. The symbol *ABCX* has X's pattern in its fifth character.
    const MemoryCanvas withCheck = Drawn(u"ABC", {1, 0, 1});
    // Only the bars are compared: the first drawing also prints its check character, while the
    // second, with X given as data, prints nothing.
    const MemoryCanvas spelledOut = Drawn(u"ABCX", {1, 0, 0});
    EXPECT_EQ(LineColumns(withCheck), LineColumns(spelledOut));
    EXPECT_EQ(withCheck.log.back(), u"Print(_X,end)@0,0");
}

// Pen columns used to be 16-bit and wrapped past 2046 symbol characters; the text column
// 35 + n * 7 wrapped past 32767 code units.
TEST(DrawBarcode, LongDataLaysOutWithoutWrapping) {
    for (int p = 0; p <= 1; ++p) {
        SCOPED_TRACE(p);
        const std::u16string data(40000, u'W');
        const MemoryCanvas canvas = Drawn(data, {p, 1, 0});
        const std::vector<int> columns = LineColumns(canvas);
        // A wrapped pen position would show up as a column that is not to the right of the one
        // before it.
        for (std::size_t i = 1; i < columns.size(); ++i) ASSERT_LT(columns[i - 1], columns[i]) << i;
        const long long symbolChars = 40002;
        EXPECT_EQ(columns.back(), 20 + symbolChars * (16 + 5 * p) - p - 2);
        EXPECT_EQ(canvas.log[1], u"CurrentX=" + [&] {
            const std::string s = std::to_string(35 + 40000LL * (5 + 2 * p));
            return std::u16string(s.begin(), s.end());
        }());
        // Clipped by the canvas: the visible part is the start of the symbol.
        EXPECT_EQ(canvas.Point(20, 10), kBlack);
    }
}

// A variant's own line takes the data's place, moved by half the width the rule allows each
// character (3 + p / 2 columns) for each character it has more or fewer; the bars stay.
TEST(DrawBarcode, OwnLineIsPrintedInPlaceOfTheData) {
    struct Case {
        std::u16string_view data, line;
        int printOptimize;
        const char16_t* printed;
    };
    // With P = 1, six data characters would start at 35 + 6 * 7 = 77; a line four longer moves
    // left by 4 * 3.5 = 14, to 63. With P = 0 it is 65 - 4 * 3 = 53. A shorter line moves right:
    // 56 + 2 * 3.5 = 63.
    const Case cases[] = {
        {u"VRWRHG", u"A931028462", 1, u"Print(A931028462,stay)@63,50"},
        {u"VRWRHG", u"A931028462", 0, u"Print(A931028462,stay)@53,50"},
        {u"ABC", u"A", 1, u"Print(A,stay)@63,50"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.line.begin(), c.line.end()));
        const BarOptions options{c.printOptimize, 1, 0};
        MemoryCanvas plain(405, 63), own(405, 63);
        DrawBarcode(plain, c.data, options);
        DrawBarcode(own, c.data, options, AsciiUpperCase, c.line);
        EXPECT_EQ(own.log.back(), c.printed);
        ASSERT_EQ(own.lines.size(), plain.lines.size());
        for (std::size_t i = 0; i < own.lines.size(); ++i)
            EXPECT_EQ(own.lines[i].x1, plain.lines[i].x1);
    }
}

}  // namespace
}  // namespace tarvelon
