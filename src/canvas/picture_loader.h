#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include "picture/picture_decoder.h"

namespace tarvelon {

struct LoadedPicture {
    QImage picture;  ///< opaque RGB32, transparency flattened over white; null on failure
    PictureError error = PictureError::None;
    QString detail;  ///< the decoder's own words, when it gave any
    bool ok() const { return error == PictureError::None; }
};

/// Loads a picture in any format Qt reads, by its contents (not its name), checking its size
/// before decoding so that a decompression bomb is refused, and refusing a file cut short.
/// PNG, JPEG, BMP, GIF, TIFF (its first page), WebP, PBM, PGM and PPM decode through
/// DecodePicture, every other format through Qt. Nothing is kept on failure, nothing is
/// printed, and pictures decode on many threads at once.
LoadedPicture LoadPicture(const QString& path);
/// The same for picture data already in memory (standard input, say).
LoadedPicture LoadPictureData(const QByteArray& data);

/// A picture decoded without Qt as the loader's, its pixels taken over without a copy.
LoadedPicture AsLoadedPicture(DecodedPicture decoded);

/// A short reason for an error ("not a picture"), in the language of the catalogue.
QString DescribeEnglish(PictureError error);

}  // namespace tarvelon
