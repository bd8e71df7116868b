#include "canvas/picture_loader.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>
#include <atomic>
#include <thread>
#include <vector>

namespace tarvelon {
namespace {

// A BMP file with a BITMAPINFOHEADER; `bits` per pixel, palette as given, rows as stored.
QByteArray Bmp(int width, int height, int bits, const QList<QRgb>& palette, const QByteArray& rows,
               int compression = 0) {
    QByteArray header(54, '\0');
    auto put32 = [&](int at, qint32 v) { qToLittleEndian(v, header.data() + at); };
    auto put16 = [&](int at, qint16 v) { qToLittleEndian(v, header.data() + at); };
    const int offset = 54 + 4 * int(palette.size());
    header[0] = 'B';
    header[1] = 'M';
    put32(2, offset + int(rows.size()));
    put32(10, offset);
    put32(14, 40);
    put32(18, width);
    put32(22, height);
    put16(26, 1);
    put16(28, qint16(bits));
    put32(30, compression);
    put32(34, int(rows.size()));
    put32(46, int(palette.size()));
    QByteArray file = header;
    for (QRgb c : palette) {
        const char entry[4] = {char(qBlue(c)), char(qGreen(c)), char(qRed(c)), 0};
        file.append(entry, 4);
    }
    return file + rows;
}

class PictureLoaderTest : public ::testing::Test {
  protected:
    QString Write(const QString& name, const QByteArray& data) {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
        return path;
    }
    QString Save(const QString& name, const QImage& image, const char* format) {
        const QString path = m_dir.filePath(name);
        EXPECT_TRUE(image.save(path, format));
        return path;
    }
    QTemporaryDir m_dir;
};

// A 4 x 2 picture: black, white, black, white on top; white, white, white, black below.
QImage Reference(QImage::Format format) {
    QImage image(4, 2, QImage::Format_RGB32);
    image.fill(Qt::white);
    image.setPixel(0, 0, qRgb(0, 0, 0));
    image.setPixel(2, 0, qRgb(0, 0, 0));
    image.setPixel(3, 1, qRgb(0, 0, 0));
    return image.convertToFormat(format);
}

void ExpectReference(const LoadedPicture& loaded) {
    ASSERT_TRUE(loaded.ok()) << DescribeEnglish(loaded.error).toStdString();
    const QImage expected = Reference(QImage::Format_RGB32);
    ASSERT_EQ(loaded.picture.size(), expected.size());
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(loaded.picture.pixel(x, y) & 0xFFFFFF, expected.pixel(x, y) & 0xFFFFFF)
                << x << "," << y;
}

TEST_F(PictureLoaderTest, BmpInItsCommonDepths) {
    ExpectReference(LoadPicture(Save("mono.bmp", Reference(QImage::Format_Mono), "BMP")));
    ExpectReference(LoadPicture(Save("indexed8.bmp", Reference(QImage::Format_Indexed8), "BMP")));
    ExpectReference(LoadPicture(Save("rgb24.bmp", Reference(QImage::Format_RGB888), "BMP")));
    ExpectReference(LoadPicture(Save("argb32.bmp", Reference(QImage::Format_ARGB32), "BMP")));
    // 4 bits per pixel, bottom-up: palette 0 black, 1 white; rows padded to 4 bytes.
    const QByteArray rows4 = QByteArray::fromHex("11100000") + QByteArray::fromHex("01010000");
    ExpectReference(
        LoadPicture(Write("four.bmp", Bmp(4, 2, 4, {qRgb(0, 0, 0), qRgb(255, 255, 255)}, rows4))));
    // 24 bits, top-down (negative height).
    const QByteArray top = QByteArray::fromHex("000000ffffff000000ffffff");
    const QByteArray bottom = QByteArray::fromHex("ffffffffffffffffff000000");
    ExpectReference(LoadPicture(Write("topdown.bmp", Bmp(4, -2, 24, {}, top + bottom))));
    ExpectReference(LoadPicture(Save("other.png", Reference(QImage::Format_RGB32), "PNG")));
}

TEST_F(PictureLoaderTest, TransparencyIsFlattenedOverWhite) {
    QImage image(2, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(0, 0, 0, 0));
    image.setPixel(1, 0, qRgba(0, 0, 0, 255));
    const LoadedPicture loaded = LoadPicture(Save("alpha.png", image, "PNG"));
    ASSERT_TRUE(loaded.ok());
    EXPECT_FALSE(loaded.picture.hasAlphaChannel());
    EXPECT_EQ(loaded.picture.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(loaded.picture.pixel(1, 0), qRgb(0, 0, 0));
}

// The reference picture as GIF: 4 x 2, two colours, a graphic control and an application
// extension, one frame, the trailer.
const QByteArray kReferenceGif = QByteArray::fromHex(
    "47494638396104000200f00100000000ffffff21f904000000000021ff0b496d6167654d616769636b0e67616d"
    "6d613d302e343534353435002c0000000004000200000204441c0905003b");

// The reference picture as RLE8 BMP, bottom row first: palette 0 black, 1 white; a run is a
// count and an index, 00 00 ends a row, 00 01 the picture.
const QByteArray kReferenceRuns = QByteArray::fromHex("030101000000") +
                                  QByteArray::fromHex("0100010101000101") +
                                  QByteArray::fromHex("00000001");
constexpr int kRle8 = 1;

QByteArray PngChunk(const char* type, const QByteArray& data) {
    QByteArray chunk(4, '\0');
    qToBigEndian(quint32(data.size()), chunk.data());
    const QByteArray body = QByteArray(type, 4) + data;
    QByteArray crc(4, '\0');
    qToBigEndian(
        quint32(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()))),
        crc.data());
    return chunk + body + crc;
}

// A PNG of identical rows, each given without its filter byte; compressed quickly, since
// Qt's own writer takes seconds for a large 16-bit picture.
QByteArray Png(quint32 width, quint32 height, int bitDepth, int colourType, const QByteArray& row) {
    QByteArray header(13, '\0');
    qToBigEndian(width, header.data());
    qToBigEndian(height, header.data() + 4);
    header[8] = char(bitDepth);
    header[9] = char(colourType);
    QByteArray filtered = QByteArray(1, '\0') + row;
    QByteArray compressed;
    z_stream stream{};
    deflateInit(&stream, 1);
    QByteArray out(1 << 20, '\0');
    for (quint32 y = 0; y <= height; ++y) {
        const bool last = y == height;
        stream.next_in = reinterpret_cast<Bytef*>(filtered.data());
        stream.avail_in = last ? 0 : uInt(filtered.size());
        int result = Z_OK;
        do {
            stream.next_out = reinterpret_cast<Bytef*>(out.data());
            stream.avail_out = uInt(out.size());
            result = deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
            compressed.append(out.constData(), out.size() - qsizetype(stream.avail_out));
        } while (stream.avail_out == 0 || (last && result != Z_STREAM_END));
    }
    deflateEnd(&stream);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", header) +
           PngChunk("IDAT", compressed) + PngChunk("IEND", {});
}

QByteArray Encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format));
    return bytes;
}

QByteArray WithScreenSize(QByteArray gif, quint16 width, quint16 height) {
    qToLittleEndian(width, gif.data() + 6);
    qToLittleEndian(height, gif.data() + 8);
    return gif;
}

TEST(PictureData, HandMadeReferencesLoad) {
    ExpectReference(LoadPictureData(kReferenceGif));
    const QList<QRgb> blackWhite = {qRgb(0, 0, 0), qRgb(255, 255, 255)};
    ExpectReference(LoadPictureData(Bmp(4, 2, 8, blackWhite, kReferenceRuns, kRle8)));
}

TEST_F(PictureLoaderTest, FailuresSayWhy) {
    const QByteArray bmp = Bmp(4, 2, 24, {}, QByteArray(24, '\xff'));
    const QList<QRgb> blackWhite = {qRgb(0, 0, 0), qRgb(255, 255, 255)};
    const QByteArray rle = Bmp(4, 2, 8, blackWhite, kReferenceRuns, kRle8);
    const QByteArray jpeg = Encoded(Reference(QImage::Format_RGB32), "JPEG");
    const QByteArray xbm = Encoded(Reference(QImage::Format_Mono), "XBM");

    struct Case {
        const char* name;
        QString path;
        PictureError expected;
    };
    const Case cases[] = {
        {"missing", m_dir.filePath("nothing.bmp"), PictureError::Missing},
        {"empty name", QString(), PictureError::Missing},
        {"directory", m_dir.path(), PictureError::IsDirectory},
        {"empty file", Write("empty.bmp", {}), PictureError::NotAPicture},
        {"text", Write("notes.bmp", "just some words, not a picture\n"), PictureError::NotAPicture},
        {"truncated pixels", Write("cut.bmp", bmp.left(60)), PictureError::Corrupt},
        {"bomb", Write("huge.bmp", Bmp(100000, 100000, 24, {}, QByteArray(16, '\0'))),
         PictureError::TooLarge},
        // Decoded as far as the data went and the rest left blank, without a word.
        {"GIF without its trailer", Write("cut.gif", kReferenceGif.chopped(1)),
         PictureError::Corrupt},
        {"GIF cut in its frame", Write("cut2.gif", kReferenceGif.chopped(5)),
         PictureError::Corrupt},
        {"JPEG without its end", Write("cut.jpg", jpeg.chopped(2)), PictureError::Corrupt},
        {"JPEG cut in half", Write("cut2.jpg", jpeg.left(jpeg.size() / 2)), PictureError::Corrupt},
        {"RLE BMP cut in its last row", Write("cut.bmp", rle.chopped(6)), PictureError::Corrupt},
        {"XBM without its last value", Write("cut.xbm", xbm.left(xbm.lastIndexOf("0x"))),
         PictureError::Corrupt},
        // A few bytes that claim a picture of 8000 x 8000 used to be decoded into one.
        {"RLE BMP bomb",
         Write("bomb.bmp", Bmp(8000, 8000, 8, blackWhite, QByteArray::fromHex("0001"), kRle8)),
         PictureError::TooLarge},
        {"GIF bomb", Write("bomb.gif", WithScreenSize(kReferenceGif, 8000, 8000)),
         PictureError::TooLarge},
        {"XBM bomb",
         Write("bomb.xbm",
               "#define b_width 8000\n#define b_height 8000\nstatic char b_bits[] = {0x00};\n"),
         PictureError::Corrupt},
        // libpng reads rows of a million pixels at most; a wider PNG used to pass the size
        // check and then fail as if corrupt.
        {"PNG row over a million pixels",
         Write("wide.png", Png(1'000'001, 1, 8, 0, QByteArray(1'000'001, '\xff'))),
         PictureError::TooLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::testing::internal::CaptureStderr();
        const LoadedPicture loaded = LoadPicture(c.path);
        // libpng's and libjpeg's own complaints used to reach standard error in the window.
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(loaded.error, c.expected) << DescribeEnglish(loaded.error).toStdString();
        EXPECT_TRUE(loaded.picture.isNull());
        // The same bytes from memory (standard input) give the same answer.
        QFile file(c.path);
        if (QFileInfo(c.path).isFile() && file.open(QIODevice::ReadOnly)) {
            EXPECT_EQ(LoadPictureData(file.readAll()).error, c.expected);
        }
    }
}

// Pictures decode on many threads at once (a read of many files does): each decode must hear
// only its own decoder's warnings (a JPEG cut short says so in one), and a PNG's complaints
// must stay off standard error while other threads decode.
TEST_F(PictureLoaderTest, PicturesDecodeOnManyThreadsAtOnce) {
    // Large enough for decodes to overlap.
    QImage picture(640, 480, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) picture.setPixel(x, y, qRgb(x, y, x ^ y));
    const QByteArray jpeg = Encoded(picture, "JPEG");
    const QByteArray png = Encoded(picture, "PNG");
    struct Case {
        QByteArray data;
        PictureError expected;
    };
    const Case cases[] = {
        {jpeg, PictureError::None},
        // Its scan cut short, though it ends as a JPEG does: only
        // libjpeg's warning tells.
        {jpeg.left(jpeg.size() / 2) + QByteArray("\xFF\xD9", 2), PictureError::Corrupt},
        {png, PictureError::None},
        {png.left(png.size() / 2), PictureError::Corrupt}};
    ::testing::internal::CaptureStderr();
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 12; ++i) {
                const Case& c = cases[std::size_t(t + i) % std::size(cases)];
                if (LoadPictureData(c.data).error != c.expected) ++wrong;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(wrong.load(), 0);
}

// Every picture within the documented limits loads.
TEST_F(PictureLoaderTest, PicturesAtTheLimitsLoad) {
    // 36 megapixels of 16-bit RGBA take 8 bytes a pixel as Qt decodes them, which Qt's
    // allocation limit used to refuse.
    QImage wideRow(1'000'000, 1, QImage::Format_Grayscale8);
    wideRow.fill(255);
    wideRow.setPixel(999'999, 0, 0);
    struct Case {
        const char* name;
        QString path;
    };
    const Case cases[] = {
        {"16-bit RGBA, 36 megapixels",
         Write("deep.png", Png(6000, 6000, 16, 6, QByteArray(6000 * 8, '\xff')))},
        {"PNG row of a million pixels", Save("wide.png", wideRow, "PNG")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LoadedPicture loaded = LoadPicture(c.path);
        ASSERT_TRUE(loaded.ok()) << DescribeEnglish(loaded.error).toStdString() << " "
                                 << loaded.detail.toStdString();
        EXPECT_EQ(loaded.picture.pixel(0, 0) & 0xFFFFFF, 0xFFFFFFu);
    }
}

TEST(PictureData, LoadsFromMemory) {
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        Reference(QImage::Format_RGB32).save(&buffer, "PNG");
    }
    ExpectReference(LoadPictureData(png));
    EXPECT_EQ(LoadPictureData("GIF89a").error, PictureError::Corrupt);
}

}  // namespace
}  // namespace tarvelon
