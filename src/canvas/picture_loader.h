#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace tarvelon {

/// Why a picture could not be loaded.
enum class PictureError { None, Missing, IsDirectory, Unreadable, NotAPicture, TooLarge, Corrupt };

/// Largest picture accepted: 64 megapixels (256 MB as RGB32) and a million pixels a side,
/// whatever its file says, so that a decompression bomb cannot exhaust memory. A million is
/// what libpng reads in a row or a column (its user limits, which Qt keeps), so one limit for
/// every format means that whatever draw writes, read reads.
inline constexpr qint64 kMaxPicturePixels = qint64{64} * 1024 * 1024;
inline constexpr int kMaxPictureSidePx = 1'000'000;
/// Largest picture file accepted, from standard input too: every pixel of the largest picture
/// stored uncompressed at 16 bits per channel with alpha, and a megabyte for headers.
inline constexpr qint64 kMaxPictureFileBytes = kMaxPicturePixels * 8 + (qint64{1} << 20);

struct LoadedPicture {
    QImage picture;  ///< opaque RGB32, transparency flattened over white; null on failure
    PictureError error = PictureError::None;
    QString detail;  ///< the decoder's own words, when it gave any
    bool ok() const { return error == PictureError::None; }
};

/// Loads a picture in any format Qt reads, by its contents (not its name), checking its size
/// before decoding so that a decompression bomb is refused, and refusing a file cut short.
/// Nothing is kept on failure, and nothing is printed. Pictures decode on many threads at once,
/// PNGs one at a time (libpng writes its complaints to standard error, which is closed off).
LoadedPicture LoadPicture(const QString& path);
/// The same for picture data already in memory (standard input, say).
LoadedPicture LoadPictureData(const QByteArray& data);

/// A short English reason for an error ("not a picture").
QString DescribeEnglish(PictureError error);

}  // namespace tarvelon
