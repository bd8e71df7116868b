/*
 * Sorts what clipboard or drag data holds into local files, document formats and pictures, and
 * loads a picture from it. The picture test and the loader share one filter over the MIME formats,
 * so encoded bytes are considered by both in the order the data lists them. Encoded bytes go
 * through LoadPictureData; a decoded image is the fallback and has its size checked here.
 */
#include "ui/picture_data.h"

#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QMimeData>
#include <QUrl>

#include "canvas/qimage_canvas.h"

namespace tarvelon {
namespace {

// The MIME types of data that carries encoded picture bytes Qt can decode, in data's order.
QStringList ReadablePictureFormats(const QMimeData& data) {
    const QList<QByteArray> readable = QImageReader::supportedMimeTypes();
    QStringList formats;
    for (const QString& format : data.formats()) {
        if (format.startsWith(QLatin1String("image/")) && readable.contains(format.toLatin1())) {
            formats << format;
        }
    }
    return formats;
}

}  // namespace

QStringList PictureFiles(const QMimeData& data) {
    QStringList files;
    if (!data.hasUrls()) return files;
    for (const QUrl& url : data.urls()) {
        if (!url.isLocalFile()) continue;
        const QString path = url.toLocalFile();
        // A path that does not exist is kept, since isDir() is false for it.
        if (path.isEmpty() || QFileInfo(path).isDir()) continue;
        files << path;
    }
    return files;
}

QStringList DocumentFormats(const QMimeData& data) {
    QStringList formats;
    for (const QString& format : data.formats()) {
        if (format == u"application/pdf" || format == u"image/tiff" || format == u"image/x-tiff")
            formats << format;
    }
    return formats;
}

bool HasPictureData(const QMimeData& data) {
    return data.hasImage() || !ReadablePictureFormats(data).isEmpty();
}

LoadedPicture LoadMimePicture(const QMimeData& data) {
    LoadedPicture failure{QImage(), PictureError::NotAPicture, {}};
    for (const QString& format : ReadablePictureFormats(data)) {
        const QByteArray bytes = data.data(format);
        if (bytes.isEmpty()) continue;
        LoadedPicture loaded = LoadPictureData(bytes);
        if (loaded.ok()) return loaded;
        // The last failure is kept, so data without a usable decoded image reports why its bytes
        // failed, not just NotAPicture.
        failure = loaded;
    }
    if (!data.hasImage()) return failure;
    const QImage image = qvariant_cast<QImage>(data.imageData());
    if (image.isNull()) return failure;
    // The product is taken in 64 bits: 50000 x 50000 is 2,500,000,000, more than a 32-bit int
    // holds.
    if (image.width() > kMaxPictureSidePx || image.height() > kMaxPictureSidePx ||
        qint64(image.width()) * image.height() > kMaxPicturePixels) {
        return {QImage(), PictureError::TooLarge,
                QStringLiteral("%1 x %2").arg(image.width()).arg(image.height())};
    }
    return {OpaqueOverWhite(image), PictureError::None, {}};
}

}  // namespace tarvelon
