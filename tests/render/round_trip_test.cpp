/*
 * Draws symbols with DrawBarcode on a QImage canvas and reads the pixels back with ReadBarcode, so
 * that drawing and reading are held to the same layout. ExpectRoundTrip does this for one string
 * and one option set, and the tests feed it single characters and random strings under every
 * option set.
 */
#include <gtest/gtest.h>

#include <random>

#include "canvas/qimage_canvas.h"
#include "canvas/qt_text.h"
#include "reader/decode_row.h"
#include "reader/read_barcode.h"
#include "render/draw_barcode.h"
#include "symbology/code39.h"

namespace tarvelon {
namespace {

// The start and stop character is left out because DrawBarcode refuses it as data.
constexpr std::u16string_view kDataChars = Code39Chars.substr(0, 43);

// The reader returns the check character as part of the data, so the expected string needs it too.
std::u16string WithCheck(std::u16string_view data) {
    long long sum = 0;
    for (char16_t c : data) sum += CharValue(c, false);
    return std::u16string(data) + Code39Chars[CheckValue(sum)];
}

// Draws data on a real canvas wide enough for it and reads it back from column 19 on every
// row that the bars cross.
void ExpectRoundTrip(std::u16string_view data, const BarOptions& options) {
    const int symbolChars = int(data.size()) + 2 + options.CheckChar;
    // The left margin of 20 columns, one pitch of 16 + 5P per character and 30 spare columns keep
    // even the longest symbol from being clipped.
    QImageCanvas canvas(QSize(20 + symbolChars * (16 + 5 * options.PrintOptimize) + 30, 63));
    DrawBarcode(canvas, data, options, QtUpperCaseUnit);
    const std::u16string expected = options.CheckChar ? WithCheck(data) : std::u16string(data);
    const int bottomRow = 58 - 8 * options.HumanReadable;
    for (int row = 1; row < bottomRow; ++row) {
        const std::u16string read = ReadBarcode(canvas, 19, row, 1, 3);
        if (read != expected) {
            // One failure is enough: the rows of a bar are alike, so a fault would otherwise be
            // reported up to 57 times.
            ADD_FAILURE() << "row " << row << " read " << ToQString(read).toStdString() << " for "
                          << ToQString(expected).toStdString();
            return;
        }
    }
    // The rows just above and just below the bars must not read, which pins the bars' height from
    // both sides.
    EXPECT_TRUE(IsReadError(ReadBarcode(canvas, 19, 0, 1, 3)));
    EXPECT_TRUE(IsReadError(ReadBarcode(canvas, 19, bottomRow, 1, 3)));
}

const BarOptions kAllOptions[] = {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}, {0, 1, 1},
                                  {1, 0, 0}, {1, 0, 1}, {1, 1, 0}, {1, 1, 1}};

TEST(RoundTrip, EachDataCharacter) {
    for (const BarOptions& options : kAllOptions) {
        for (char16_t c : kDataChars) {
            SCOPED_TRACE(::testing::Message() << "char " << char(c) << " P" << options.PrintOptimize
                                            << " H" << options.HumanReadable << " C" << options.CheckChar);
            ExpectRoundTrip(std::u16string(1, c), options);
        }
    }
}

TEST(RoundTrip, RandomDataOfLengthsOneToEighty) {
    // The fixed seed repeats the same strings on every run, so a failure can be reproduced.
    std::mt19937 random(39);
    std::uniform_int_distribution<std::size_t> pick(0, kDataChars.size() - 1);
    for (std::size_t length = 1; length <= 80; ++length) {
        std::u16string data;
        for (std::size_t i = 0; i < length; ++i) data += kDataChars[pick(random)];
        for (const BarOptions& options : kAllOptions) {
            SCOPED_TRACE(::testing::Message() << ToQString(data).toStdString() << " P" << options.PrintOptimize
                                            << " H" << options.HumanReadable << " C" << options.CheckChar);
            ExpectRoundTrip(data, options);
        }
    }
}

TEST(RoundTrip, LowerCaseReadsBackUpperCase) {
    QImageCanvas canvas;
    DrawBarcode(canvas, u"abc", {1, 1, 1}, QtUpperCaseUnit);
    // The check character comes back as well: 10 + 11 + 12 = 33, which is X.
    EXPECT_EQ(ReadBarcode(canvas, 19, 20, 1, 3), u"ABCX");
}

}  // namespace
}  // namespace tarvelon
