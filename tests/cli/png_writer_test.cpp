#include "cli/png_writer.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QtEndian>
#include <zlib.h>
#include <functional>
#include <random>

namespace tarvelon {
namespace {

// PNG colour type: byte 25 of the file, in IHDR.
constexpr int kColourTypeAt = 25;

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
    int colourType;  // 0 grey, 2 RGB
};

QImage Filled(int width, int height, const std::function<QRgb(int, int)>& pixel) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) image.setPixel(x, y, pixel(x, y));
    }
    return image;
}

// Decoding what was written gives back every pixel: the Up filter's wrap-around, the channel
// order and odd widths are where an encoder goes wrong.
TEST(PngWriter, DecodesToTheSamePixels) {
    std::mt19937 random(43);
    const Case cases[] = {
        {"one pixel", Filled(1, 1, [](int, int) { return qRgb(0, 0, 0); }), 0},
        {"grey ramp against the row above",
         Filled(257, 9,
                [](int x, int y) {
                    const int v = (x * 7 + y * 250) & 0xFF;
                    return qRgb(v, v, v);
                }),
         0},
        {"colour noise",
         Filled(31, 17,
                [&](int, int) {
                    return qRgb(int(random() & 0xFF), int(random() & 0xFF), int(random() & 0xFF));
                }),
         2},
        {"one coloured pixel among grey",
         Filled(40, 40,
                [](int x, int y) { return x == 39 && y == 39 ? qRgb(1, 0, 0) : qRgb(9, 9, 9); }),
         2},
        // Runs of every length around the longest match (258) and the shortest (3).
        {"runs across the match limits",
         Filled(1100, 3,
                [](int x, int y) {
                    const int breaks[] = {1, 3, 4, 6, 264, 523, 526, 787, 1050};
                    int v = 0;
                    for (int b : breaks) v += x >= b + y;
                    return qRgb(v * 20, v * 20, v * 20);
                }),
         0},
        {"one tall column",
         Filled(1, 300, [](int, int y) { return y % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0); }), 0},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        QImage image = row.image;
        image.setDotsPerMeterX(3780 * 3);
        image.setDotsPerMeterY(3780 * 3);
        const QByteArray png = EncodePng(image);
        ASSERT_GT(png.size(), kColourTypeAt);
        EXPECT_EQ(png[kColourTypeAt], char(row.colourType));
        const std::size_t channels = row.colourType == 2 ? 3 : 1;
        EXPECT_EQ(InflateIdat(png, std::size_t(image.height()) * (image.width() * channels + 1)), Z_OK);
        const QImage decoded = QImage::fromData(png, "PNG");
        ASSERT_FALSE(decoded.isNull());
        EXPECT_TRUE(decoded.convertToFormat(QImage::Format_RGB32) == image);
        EXPECT_EQ(decoded.dotsPerMeterX(), 3780 * 3);
    }
}

}  // namespace
}  // namespace tarvelon
