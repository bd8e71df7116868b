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
#include "picture/picture_file.h"
#include "lang/error_kinds.h"

namespace tarvelon {
namespace {

// Qt's own allocation limit, in megabytes, set so that it never refuses a picture within
// ours: 16 bytes a pixel is the deepest format Qt decodes into (four 32-bit floats), and a
// 16-bit RGBA PNG takes 8. The explicit size checks below come first.
constexpr int kAllocationLimitMb = int(kMaxPicturePixels * 16 / (1024 * 1024)) + 1;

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

}  // namespace

LoadedPicture AsLoadedPicture(DecodedPicture decoded) {
    if (!decoded.ok()) return Failure(decoded.error, QString::fromStdString(decoded.detail));
    std::uint32_t* pixels = decoded.pixels.release();
    QImage picture(
        reinterpret_cast<uchar*>(pixels), decoded.widthPx, decoded.heightPx,
        qsizetype(decoded.widthPx) * 4, QImage::Format_RGB32,
        [](void* owned) { delete[] static_cast<std::uint32_t*>(owned); }, pixels);
    return LoadedPicture{std::move(picture), PictureError::None, {}};
}

namespace {

// Every picture decodes from memory, by its contents alone, so that a file and the same bytes
// on standard input give the same answer.
LoadedPicture Decode(const QByteArray& data) {
    if (data.size() > kMaxPictureFileBytes) {
        return Failure(PictureError::TooLarge,
                       QStringLiteral("more than %1 MB").arg(kMaxPictureFileBytes >> 20));
    }
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(data.constData()),
                                              std::size_t(data.size()));
    if (FormatOf(bytes) != PictureFormat::Other) return AsLoadedPicture(DecodePicture(bytes));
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
    if (path.isEmpty()) return Failure(PictureError::Missing);
    // One open and one fstat, and a FIFO never waits for a writer.
    const PictureFile file = ReadPictureFile(QFile::encodeName(path).toStdString());
    if (!file.ok()) return Failure(file.error, QString::fromStdString(file.detail));
    return Decode(QByteArray::fromRawData(reinterpret_cast<const char*>(file.bytes.data()),
                                          qsizetype(file.bytes.size())));
}

LoadedPicture LoadPictureData(const QByteArray& data) { return Decode(data); }

QString DescribeEnglish(PictureError error) {
    if (error == PictureError::None) return QStringLiteral("no error");
    return QString::fromUtf8(ErrorKindText(KindOfPictureError(error), CurrentLanguage()));
}

}  // namespace tarvelon
