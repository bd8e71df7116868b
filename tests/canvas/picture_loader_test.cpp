#include "canvas/picture_loader.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

namespace tarvelon {
namespace {

// A BMP file with a BITMAPINFOHEADER; `bits` per pixel, palette as given, rows as stored.
QByteArray Bmp(int width, int height, int bits, const QList<QRgb>& palette, const QByteArray& rows) {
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
        for (int x = 0; x < 4; ++x) EXPECT_EQ(loaded.picture.pixel(x, y) & 0xFFFFFF, expected.pixel(x, y) & 0xFFFFFF) << x << "," << y;
}

TEST_F(PictureLoaderTest, BmpInItsCommonDepths) {
    ExpectReference(LoadPicture(Save("mono.bmp", Reference(QImage::Format_Mono), "BMP")));
    ExpectReference(LoadPicture(Save("indexed8.bmp", Reference(QImage::Format_Indexed8), "BMP")));
    ExpectReference(LoadPicture(Save("rgb24.bmp", Reference(QImage::Format_RGB888), "BMP")));
    ExpectReference(LoadPicture(Save("argb32.bmp", Reference(QImage::Format_ARGB32), "BMP")));
    // 4 bits per pixel, bottom-up: palette 0 black, 1 white; rows padded to 4 bytes.
    const QByteArray rows4 = QByteArray::fromHex("11100000") + QByteArray::fromHex("01010000");
    ExpectReference(LoadPicture(Write("four.bmp", Bmp(4, 2, 4, {qRgb(0, 0, 0), qRgb(255, 255, 255)}, rows4))));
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

TEST_F(PictureLoaderTest, FailuresSayWhy) {
    const QByteArray bmp = Bmp(4, 2, 24, {}, QByteArray(24, '\xff'));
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
        {"bomb", Write("huge.bmp", Bmp(100000, 100000, 24, {}, QByteArray(16, '\0'))), PictureError::TooLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LoadedPicture loaded = LoadPicture(c.path);
        EXPECT_EQ(loaded.error, c.expected) << DescribeEnglish(loaded.error).toStdString();
        EXPECT_TRUE(loaded.picture.isNull());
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
