#include "canvas/picture_loader.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>
#include <QtEndian>
#include <algorithm>
#include <cstdint>
#include <mutex>

#include "canvas/qimage_canvas.h"

namespace tarvelon {
namespace {

// Qt's own allocation limit, in megabytes, set so that it never refuses a picture within
// ours: 16 bytes a pixel is the deepest format Qt decodes into (four 32-bit floats), and a
// 16-bit RGBA PNG takes 8. The explicit size checks below come first.
constexpr int kAllocationLimitMb = int(kMaxPicturePixels * 16 / (1024 * 1024)) + 1;

// Formats whose headers may claim any size however little data follows are held to what
// their data could hold. Runs of an RLE BMP cover at most 255 pixels per two bytes, so an
// encoder that writes runs stays under 128 pixels a byte; only skips reach further. LZW
// codes of 12 bits stand for at most 4096 pixels each, under 2731 pixels a byte.
constexpr qint64 kRleBmpPixelsPerByte = 256;
constexpr qint64 kGifPixelsPerByte = 4096;

LoadedPicture Failure(PictureError error, QString detail = {}) {
    return LoadedPicture{QImage(), error, std::move(detail)};
}

const LoadedPicture kSoFarSound{};

bool TooLarge(qint64 width, qint64 height) {
    return width > kMaxPictureSidePx || height > kMaxPictureSidePx ||
           width * height > kMaxPicturePixels;
}

LoadedPicture TooLargeFailure(qint64 width, qint64 height) {
    return Failure(PictureError::TooLarge, QStringLiteral("%1 x %2").arg(width).arg(height));
}

LoadedPicture Truncated() {
    return Failure(PictureError::Corrupt, QStringLiteral("data ends before the picture does"));
}

// More pixels than dataBytes could hold at pixelsPerByte.
LoadedPicture ClaimsTooMuch(qint64 width, qint64 height, qint64 dataBytes, qint64 pixelsPerByte) {
    if (width * height <= pixelsPerByte * dataBytes) return kSoFarSound;
    return Failure(PictureError::TooLarge,
                   QStringLiteral("%1 x %2 pixels claimed by %3 bytes of data")
                       .arg(width)
                       .arg(height)
                       .arg(dataBytes));
}

const uchar* Bytes(const QByteArray& data) {
    return reinterpret_cast<const uchar*>(data.constData());
}

// Walks the runs of an RLE8 or RLE4 BMP: Qt decodes as much as there is and leaves the rest
// of the picture blank, so data that ends before the end-of-picture code and before the last
// row is a cut-short file.
LoadedPicture CheckBmpRuns(const QByteArray& data, qint64 from, qint64 height, bool fourBits) {
    const uchar* bytes = Bytes(data);
    const qint64 size = data.size();
    qint64 y = 0;
    for (qint64 at = from;;) {
        if (at + 2 > size) return y >= height ? kSoFarSound : Truncated();
        const uchar count = bytes[at], code = bytes[at + 1];
        at += 2;
        if (count > 0) continue;  // a run of count pixels
        if (code == 0) {          // end of row
            ++y;
        } else if (code == 1) {  // end of picture
            return kSoFarSound;
        } else if (code == 2) {  // skip right and down
            if (at + 2 > size) return Truncated();
            y += bytes[at + 1];
            at += 2;
        } else {  // code pixels as they are, padded to a whole 16-bit word
            const qint64 pixelBytes = fourBits ? (code + 1) / 2 : code;
            at += (pixelBytes + 1) / 2 * 2;
            if (at > size) return Truncated();
        }
    }
}

// Qt decodes a BMP whose pixel data is cut short without a word, so BMP files are checked
// against their own header first.
LoadedPicture CheckBmp(const QByteArray& data) {
    if (data.size() < 26) return Truncated();
    const uchar* bytes = Bytes(data);
    const quint32 pixelOffset = qFromLittleEndian<quint32>(bytes + 10);
    const quint32 infoSize = qFromLittleEndian<quint32>(bytes + 14);
    qint64 width = 0, height = 0, bitsPerPixel = 0, compression = 0;
    if (infoSize == 12) {  // OS/2 core header
        width = qFromLittleEndian<quint16>(bytes + 18);
        height = qFromLittleEndian<quint16>(bytes + 20);
        bitsPerPixel = qFromLittleEndian<quint16>(bytes + 24);
    } else if (data.size() >= 34) {
        width = qAbs(qint64(qFromLittleEndian<qint32>(bytes + 18)));
        height = qAbs(qint64(qFromLittleEndian<qint32>(bytes + 22)));  // negative: top-down
        bitsPerPixel = qFromLittleEndian<quint16>(bytes + 28);
        compression = qFromLittleEndian<quint32>(bytes + 30);
    } else {
        return Failure(PictureError::Corrupt, QStringLiteral("header cut short"));
    }
    if (TooLarge(width, height)) return TooLargeFailure(width, height);
    constexpr quint32 kUncompressed = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3;
    if (compression == kUncompressed || compression == kBitFields) {
        const qint64 rowBytes = (width * bitsPerPixel + 31) / 32 * 4;
        if (data.size() < qint64(pixelOffset) + rowBytes * height) {
            return Failure(PictureError::Corrupt, QStringLiteral("pixel data cut short"));
        }
    } else if ((compression == kRle8 && bitsPerPixel == 8) ||
               (compression == kRle4 && bitsPerPixel == 4)) {
        if (pixelOffset >= quint32(data.size())) return Truncated();
        const qint64 runBytes = data.size() - pixelOffset;
        if (LoadedPicture claim = ClaimsTooMuch(width, height, runBytes, kRleBmpPixelsPerByte);
            !claim.ok())
            return claim;
        return CheckBmpRuns(data, pixelOffset, height, compression == kRle4);
    }
    return kSoFarSound;
}

// Qt decodes as much of a GIF as there is, so its blocks are walked up to the trailer: an
// extension or a frame cut short, or no trailer, is a cut-short file.
LoadedPicture CheckGif(const QByteArray& data) {
    const uchar* bytes = Bytes(data);
    const qint64 size = data.size();
    constexpr qint64 kHeaderBytes = 13;  // signature, screen size, flags, background, aspect
    if (size < kHeaderBytes) return Truncated();
    const qint64 screenWidth = qFromLittleEndian<quint16>(bytes + 6);
    const qint64 screenHeight = qFromLittleEndian<quint16>(bytes + 8);
    if (LoadedPicture claim = ClaimsTooMuch(screenWidth, screenHeight, size, kGifPixelsPerByte);
        !claim.ok())
        return claim;
    const auto colourTableBytes = [](uchar flags) {
        return (flags & 0x80) ? 3 * (qint64{2} << (flags & 0x07)) : 0;
    };
    qint64 at = kHeaderBytes + colourTableBytes(bytes[10]);
    // Sub-blocks: a length byte and that many bytes, up to a zero length.
    const auto skipSubBlocks = [&] {
        for (;;) {
            if (at >= size) return false;
            const uchar length = bytes[at++];
            if (length == 0) return true;
            at += length;
        }
    };
    for (;;) {
        if (at >= size) return Truncated();
        const uchar block = bytes[at++];
        if (block == 0x3B) return kSoFarSound;  // trailer
        if (block == 0x21) {                    // extension: label, then sub-blocks
            ++at;
            if (!skipSubBlocks()) return Truncated();
        } else if (block == 0x2C) {  // frame: position, size, flags, colours, LZW data
            if (at + 9 > size) return Truncated();
            const qint64 frameWidth = qFromLittleEndian<quint16>(bytes + at + 4);
            const qint64 frameHeight = qFromLittleEndian<quint16>(bytes + at + 6);
            if (LoadedPicture claim =
                    ClaimsTooMuch(frameWidth, frameHeight, size, kGifPixelsPerByte);
                !claim.ok())
                return claim;
            at += 9 + colourTableBytes(bytes[at + 8]) + 1;  // + 1: the LZW code size
            if (!skipSubBlocks()) return Truncated();
        } else {
            return Failure(PictureError::Corrupt, QStringLiteral("unknown block"));
        }
    }
}

// Qt decodes an XBM whose values stop early as if the rest were blank, so the values are
// counted first; this also refuses a header that claims a huge picture in a few bytes.
LoadedPicture CheckXbm(const QByteArray& data) {
    static const QRegularExpression define(
        QStringLiteral("#define[ \t]+[^ \t\n]*_(width|height)[ \t]+([0-9]+)"));
    qint64 width = -1, height = -1;
    qsizetype valuesFrom = 0;
    const QString header = QString::fromLatin1(data.left(4096));
    for (auto it = define.globalMatch(header); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        (m.captured(1) == u"width" ? width : height) = m.captured(2).toLongLong();
        valuesFrom = std::max(valuesFrom, m.capturedEnd());
    }
    if (width < 0 || height < 0) return kSoFarSound;  // Qt decides
    if (TooLarge(width, height)) return TooLargeFailure(width, height);
    // Each value is one byte of a row as "0x" and two hex digits: eight pixels.
    const qint64 needed = (width + 7) / 8 * height;
    qint64 found = 0;
    for (qsizetype at = data.indexOf("0x", valuesFrom); at >= 0 && found < needed;
         at = data.indexOf("0x", at + 2)) {
        ++found;
    }
    return found < needed ? Truncated() : kSoFarSound;
}

LoadedPicture CheckStructure(const QByteArray& format, const QByteArray& data) {
    if (format == "bmp") return CheckBmp(data);
    if (format == "gif") return CheckGif(data);
    if (format == "xbm") return CheckXbm(data);
    return kSoFarSound;
}

// While a picture decodes through Qt, what the decoders say goes nowhere: the caller reports
// a failure in its own words. Qt's warnings are held back per thread: one message handler
// serves the process and passes on whatever does not come from a decode, so pictures decode
// on many threads at once.
class DecoderMessages {
  public:
    DecoderMessages() {
        static std::once_flag installed;
        std::call_once(installed, [] {
            s_previousHandler = qInstallMessageHandler(&DecoderMessages::Handle);
            QImageReader::setAllocationLimit(kAllocationLimitMb);
        });
        t_active = this;
    }
    ~DecoderMessages() { t_active = nullptr; }
    DecoderMessages(const DecoderMessages&) = delete;
    DecoderMessages& operator=(const DecoderMessages&) = delete;

  private:
    static void Handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (!t_active || type == QtCriticalMsg || type == QtFatalMsg) {
            if (s_previousHandler) s_previousHandler(type, context, text);
        }
    }

    static inline QtMessageHandler s_previousHandler = nullptr;
    static inline thread_local DecoderMessages* t_active = nullptr;
};

// The decoded pixels become the picture's own, without a copy.
LoadedPicture Wrapped(DecodedPicture decoded) {
    if (!decoded.ok()) return Failure(decoded.error, QString::fromStdString(decoded.detail));
    std::uint32_t* pixels = decoded.pixels.release();
    QImage picture(
        reinterpret_cast<uchar*>(pixels), decoded.widthPx, decoded.heightPx,
        qsizetype(decoded.widthPx) * 4, QImage::Format_RGB32,
        [](void* owned) { delete[] static_cast<std::uint32_t*>(owned); }, pixels);
    return LoadedPicture{std::move(picture), PictureError::None, {}};
}

// Every picture decodes from memory, by its contents alone, so that a file and the same bytes
// on standard input give the same answer.
LoadedPicture Decode(const QByteArray& data) {
    if (data.size() > kMaxPictureFileBytes) {
        return Failure(PictureError::TooLarge,
                       QStringLiteral("more than %1 MB").arg(kMaxPictureFileBytes >> 20));
    }
    const std::span<const std::uint8_t> bytes(Bytes(data), std::size_t(data.size()));
    if (FormatOf(bytes) != PictureFormat::Other) return Wrapped(DecodePicture(bytes));
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    DecoderMessages messages;
    QImageReader reader(&buffer);
    if (!reader.canRead()) return Failure(PictureError::NotAPicture);
    if (LoadedPicture checked = CheckStructure(reader.format(), data); !checked.ok())
        return checked;
    const QSize declared = reader.size();
    if (declared.isValid() && TooLarge(declared.width(), declared.height()))
        return TooLargeFailure(declared.width(), declared.height());
    QImage image;
    if (!reader.read(&image) || image.isNull()) {
        return Failure(PictureError::Corrupt, reader.errorString());
    }
    if (TooLarge(image.width(), image.height()))
        return TooLargeFailure(image.width(), image.height());
    // Transparent parts read as what the user sees: the white canvas behind them.
    return LoadedPicture{OpaqueOverWhite(image), PictureError::None, {}};
}

}  // namespace

LoadedPicture LoadPicture(const QString& path) {
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists()) return Failure(PictureError::Missing);
    if (info.isDir()) return Failure(PictureError::IsDirectory);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Failure(PictureError::Unreadable, file.errorString());
    if (file.size() > kMaxPictureFileBytes) {
        return Failure(PictureError::TooLarge,
                       QStringLiteral("more than %1 MB").arg(kMaxPictureFileBytes >> 20));
    }
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return Failure(PictureError::Unreadable, file.errorString());
    return Decode(data);
}

LoadedPicture LoadPictureData(const QByteArray& data) { return Decode(data); }

QString DescribeEnglish(PictureError error) {
    switch (error) {
        case PictureError::None:
            return QStringLiteral("no error");
        case PictureError::Missing:
            return QStringLiteral("no such file");
        case PictureError::IsDirectory:
            return QStringLiteral("is a directory");
        case PictureError::Unreadable:
            return QStringLiteral("cannot be opened for reading");
        case PictureError::NotAPicture:
            return QStringLiteral("not a picture");
        case PictureError::TooLarge:
            return QStringLiteral("picture too large");
        case PictureError::Corrupt:
            return QStringLiteral("corrupt or truncated picture");
    }
    return {};
}

}  // namespace tarvelon
