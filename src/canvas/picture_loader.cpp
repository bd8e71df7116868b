#include "canvas/picture_loader.h"

#include "canvas/qimage_canvas.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QtEndian>

namespace tarvelon {
namespace {

// Qt's allocation limit, in megabytes, raised to fit the largest accepted picture at four
// bytes per pixel; the explicit size check comes first.
constexpr int kAllocationLimitMb = int(kMaxPicturePixels * 4 / (1024 * 1024)) + 1;

LoadedPicture Failure(PictureError error, QString detail = {}) {
    return LoadedPicture{QImage(), error, std::move(detail)};
}

bool TooLarge(qint64 width, qint64 height) {
    return width > kMaxPictureSidePx || height > kMaxPictureSidePx || width * height > kMaxPicturePixels;
}

// Qt decodes a BMP whose pixel data is cut short without a word, so uncompressed BMP files
// are checked against their own header first. Returns None when the header looks whole.
LoadedPicture CheckBmpHeader(QIODevice& device) {
    const QByteArray header = device.peek(34);
    if (header.size() < 26 || !header.startsWith("BM")) return {};
    const auto* bytes = reinterpret_cast<const uchar*>(header.constData());
    const quint32 pixelOffset = qFromLittleEndian<quint32>(bytes + 10);
    const quint32 infoSize = qFromLittleEndian<quint32>(bytes + 14);
    qint64 width = 0, height = 0, bitsPerPixel = 0, compression = 0;
    if (infoSize == 12) {  // OS/2 core header
        width = qFromLittleEndian<quint16>(bytes + 18);
        height = qFromLittleEndian<quint16>(bytes + 20);
        bitsPerPixel = qFromLittleEndian<quint16>(bytes + 24);
    } else if (header.size() >= 34) {
        width = qAbs(qint64(qFromLittleEndian<qint32>(bytes + 18)));
        height = qAbs(qint64(qFromLittleEndian<qint32>(bytes + 22)));  // negative: top-down
        bitsPerPixel = qFromLittleEndian<quint16>(bytes + 28);
        compression = qFromLittleEndian<quint32>(bytes + 30);
    } else {
        return Failure(PictureError::Corrupt, QStringLiteral("header cut short"));
    }
    if (TooLarge(width, height)) {
        return Failure(PictureError::TooLarge, QStringLiteral("%1 x %2").arg(width).arg(height));
    }
    constexpr quint32 kUncompressed = 0, kBitFields = 3;
    if (compression == kUncompressed || compression == kBitFields) {
        const qint64 rowBytes = (width * bitsPerPixel + 31) / 32 * 4;
        if (device.size() < qint64(pixelOffset) + rowBytes * height) {
            return Failure(PictureError::Corrupt, QStringLiteral("pixel data cut short"));
        }
    }
    return {};
}

LoadedPicture Decode(QIODevice& device) {
    if (LoadedPicture bmp = CheckBmpHeader(device); !bmp.ok()) return bmp;
    QImageReader reader(&device);
    reader.setAllocationLimit(kAllocationLimitMb);
    if (!reader.canRead()) return Failure(PictureError::NotAPicture);
    const QSize declared = reader.size();
    if (declared.isValid() && TooLarge(declared.width(), declared.height())) {
        return Failure(PictureError::TooLarge,
                       QStringLiteral("%1 x %2").arg(declared.width()).arg(declared.height()));
    }
    QImage image;
    if (!reader.read(&image) || image.isNull()) {
        return Failure(PictureError::Corrupt, reader.errorString());
    }
    if (TooLarge(image.width(), image.height())) {
        return Failure(PictureError::TooLarge,
                       QStringLiteral("%1 x %2").arg(image.width()).arg(image.height()));
    }
    // Transparent parts read as what the user sees: the white canvas behind them.
    return LoadedPicture{OpaqueOverWhite(image), PictureError::None, {}};
}

}  // namespace

LoadedPicture LoadPicture(const QString& path) {
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists()) return Failure(PictureError::Missing);
    if (info.isDir()) return Failure(PictureError::IsDirectory);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return Failure(PictureError::Unreadable, file.errorString());
    return Decode(file);
}

LoadedPicture LoadPictureData(const QByteArray& data) {
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    return Decode(buffer);
}

QString DescribeEnglish(PictureError error) {
    switch (error) {
        case PictureError::None: return QStringLiteral("no error");
        case PictureError::Missing: return QStringLiteral("no such file");
        case PictureError::IsDirectory: return QStringLiteral("is a directory");
        case PictureError::Unreadable: return QStringLiteral("cannot be opened for reading");
        case PictureError::NotAPicture: return QStringLiteral("not a picture");
        case PictureError::TooLarge: return QStringLiteral("picture too large");
        case PictureError::Corrupt: return QStringLiteral("corrupt or truncated picture");
    }
    return {};
}

}  // namespace tarvelon
