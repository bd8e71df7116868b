#include "canvas/png_writer.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <QImage>
#include <QtEndian>
#include <algorithm>
#include <functional>
#include <random>
#include <utility>
#include <vector>

namespace tarvelon {
namespace {

// Bit depth and colour type: bytes 24 and 25 of the file, in IHDR.
constexpr int kBitDepthAt = 24;
constexpr int kColourTypeAt = 25;
constexpr int kGrey = 0, kRgb = 2, kPalette = 3;

// The IDAT stream inflated by zlib itself, which also checks its Adler-32 sum.
int InflateIdat(const QByteArray& png, std::size_t expectedSize) {
    const qsizetype at = png.indexOf("IDAT");
    if (at < 4) return Z_DATA_ERROR;
    const auto length = qFromBigEndian<quint32>(png.constData() + at - 4);
    std::vector<Bytef> raw(expectedSize + 1);
    uLongf rawSize = uLongf(raw.size());
    const int result = uncompress(raw.data(), &rawSize,
                                  reinterpret_cast<const Bytef*>(png.constData() + at + 4), length);
    return result == Z_OK && rawSize != expectedSize ? Z_DATA_ERROR : result;
}

struct Case {
    const char* name;
    QImage image;
    int colourType;
    int bitDepth;
};

QImage Filled(int width, int height, const std::function<QRgb(int, int)>& pixel) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) image.setPixel(x, y, pixel(x, y));
    }
    return image;
}

QRgb Grey(int level) { return qRgb(level, level, level); }

// 27 grey levels 9 apart, level k on as many pixels as the k-th Fibonacci number, shuffled.
QImage FibonacciLevels() {
    std::vector<int> levels;
    for (int k = 0, a = 1, b = 1; k < 27; ++k, a = std::exchange(b, a + b))
        levels.insert(levels.end(), std::size_t(a), k * 9);
    std::shuffle(levels.begin(), levels.end(), std::mt19937(5));
    constexpr int kWidth = 1024;
    const int height = int(levels.size() + kWidth - 1) / kWidth;
    return Filled(kWidth, height, [&](int x, int y) {
        const std::size_t at = std::size_t(y) * kWidth + std::size_t(x);
        return Grey(at < levels.size() ? levels[at] : 0);
    });
}

// Decoding what was written gives back every pixel: the Up filter's wrap-around, the channel
// order, odd widths, the padding bits of packed rows, grey levels scaled to the depth and
// palette indices are where an encoder goes wrong. Each picture is written in the smallest
// form its colours allow.
TEST(PngWriter, DecodesToTheSamePixels) {
    std::mt19937 random(43);
    const Case cases[] = {
        {"one pixel", Filled(1, 1, [](int, int) { return qRgb(0, 0, 0); }), kGrey, 1},
        // 13 pixels leave 3 bits of the second byte over; they must not leak into the next row.
        {"black and white, odd width",
         Filled(13, 5, [](int x, int y) { return Grey((x * 3 + y) % 4 < 2 ? 0 : 255); }), kGrey, 1},
        {"four grey levels in steps of 85",
         Filled(7, 6, [](int x, int y) { return Grey(((x + y) % 4) * 85); }), kGrey, 2},
        {"sixteen grey levels in steps of 17",
         Filled(9, 4, [](int x, int y) { return Grey(((x * 5 + y) % 16) * 17); }), kGrey, 4},
        // Anti-aliased text: a few greys that no grey depth below 8 holds exactly.
        {"five arbitrary greys",
         Filled(11, 3,
                [](int x, int) {
                    const int levels[] = {0, 37, 129, 200, 255};
                    return Grey(levels[x % 5]);
                }),
         kPalette, 4},
        {"three colours",
         Filled(5, 5,
                [](int x, int y) {
                    const QRgb colours[] = {qRgb(255, 0, 0), qRgb(0, 0, 255), qRgb(10, 20, 30)};
                    return colours[(x + 2 * y) % 3];
                }),
         kPalette, 2},
        {"grey ramp against the row above",
         Filled(257, 9,
                [](int x, int y) {
                    const int v = (x * 7 + y * 250) & 0xFF;
                    return qRgb(v, v, v);
                }),
         kGrey, 8},
        {"colour noise",
         Filled(31, 17,
                [&](int, int) {
                    return qRgb(int(random() & 0xFF), int(random() & 0xFF), int(random() & 0xFF));
                }),
         kRgb, 8},
        {"one coloured pixel among grey",
         Filled(40, 40,
                [](int x, int y) { return x == 39 && y == 39 ? qRgb(1, 0, 0) : qRgb(9, 9, 9); }),
         kPalette, 1},
        {"257 colours", Filled(257, 2, [](int x, int y) { return qRgb(x & 0xFF, x >> 8, y); }),
         kRgb, 8},
        // Runs of every length around the longest match (258) and the shortest (3).
        {"runs across the match limits",
         Filled(1100, 3,
                [](int x, int y) {
                    const int breaks[] = {1, 3, 4, 6, 264, 523, 526, 787, 1050};
                    int v = 0;
                    for (int b : breaks) v += x >= b + y;
                    return qRgb(v * 20, v * 20, v * 20);
                }),
         kPalette, 4},
        // The same runs at 8 bits, where the writer's own run-length stream packs them; a
        // last row of every level keeps the picture from fitting a smaller depth.
        {"runs across the match limits, 8 bits",
         Filled(1100, 4,
                [](int x, int y) {
                    if (y == 3) return Grey(x & 0xFF);
                    const int breaks[] = {1, 3, 4, 6, 264, 523, 526, 787, 1050};
                    int v = 0;
                    for (int b : breaks) v += x >= b + y;
                    return Grey(v * 20);
                }),
         kGrey, 8},
        // A drawing at 8 bits: rows equal to the one above (the bars) go as all zeros against
        // it, and the rows between them must still be taken against their own row above, not
        // the last row that differed.
        {"rows repeating the one above, 8 bits",
         Filled(300, 9,
                [](int x, int y) {
                    if (y == 0 || y == 8) return Grey(255);
                    if (y >= 5) return Grey((x * 13 + y * 7) & 0xFF);
                    return Grey(x % 7 < 3 ? 0 : 255);
                }),
         kGrey, 8},
        // The stream's own Huffman code: twenty levels 13 apart leave runs of unused
        // literals between them (written as runs of zero code lengths, short and long).
        {"twenty levels 13 apart, 8 bits",
         Filled(97, 23, [](int x, int y) { return Grey(((x * 7 + y * 3) % 20) * 13); }), kGrey, 8},
        // Levels counted along the Fibonacci numbers would get codes of 19 bits and more;
        // deflate allows 15, so the code must be flattened, or the stream does not decode.
        {"levels in Fibonacci proportions, 8 bits", FibonacciLevels(), kGrey, 8},
        {"one tall column",
         Filled(1, 300, [](int, int y) { return y % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0); }),
         kGrey, 1},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        QImage image = row.image;
        image.setDotsPerMeterX(3780 * 3);
        image.setDotsPerMeterY(3780 * 3);
        const QByteArray png = EncodePng(image);
        ASSERT_GT(png.size(), kColourTypeAt);
        EXPECT_EQ(png[kColourTypeAt], char(row.colourType));
        EXPECT_EQ(png[kBitDepthAt], char(row.bitDepth));
        const std::size_t bitsPerPixel =
            std::size_t(row.bitDepth) * (row.colourType == kRgb ? 3 : 1);
        const std::size_t rowBytes = (std::size_t(image.width()) * bitsPerPixel + 7) / 8;
        EXPECT_EQ(InflateIdat(png, std::size_t(image.height()) * (rowBytes + 1)), Z_OK);
        const QImage decoded = QImage::fromData(png, "PNG");
        ASSERT_FALSE(decoded.isNull());
        EXPECT_TRUE(decoded.convertToFormat(QImage::Format_RGB32) == image);
        EXPECT_EQ(decoded.dotsPerMeterX(), 3780 * 3);
    }
}

// An image over memory with room after each row (as QImage and Cairo allow): the encoder
// takes the stride in bytes and never looks at the room, here red, which would turn a black
// and white picture into a colour one.
TEST(PngWriter, RowPaddingIsNotPartOfThePicture) {
    const QImage compact =
        Filled(21, 9, [](int x, int y) { return Grey((x * 5 + y * 3) % 7 < 3 ? 0 : 255); });
    constexpr int kPadPx = 3;
    std::vector<QRgb> memory(std::size_t(compact.width() + kPadPx) * std::size_t(compact.height()),
                             qRgb(255, 0, 0));
    for (int y = 0; y < compact.height(); ++y)
        for (int x = 0; x < compact.width(); ++x)
            memory[std::size_t(y) * std::size_t(compact.width() + kPadPx) + std::size_t(x)] =
                compact.pixel(x, y);
    const QImage padded(reinterpret_cast<const uchar*>(memory.data()), compact.width(),
                        compact.height(), (compact.width() + kPadPx) * 4, QImage::Format_RGB32);
    ASSERT_EQ(padded, compact);
    const QByteArray png = EncodePng(padded, PngOptions{3780, 3780});
    EXPECT_EQ(png, EncodePng(compact, PngOptions{3780, 3780}));
    EXPECT_EQ(png[kColourTypeAt], char(kGrey));
    EXPECT_EQ(png[kBitDepthAt], char(1));
}

}  // namespace
}  // namespace tarvelon
