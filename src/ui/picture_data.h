#pragma once

#include <QString>
#include <QStringList>

#include "canvas/picture_loader.h"

class QMimeData;

namespace tarvelon {

/// The local files among data's URLs, in their order, folders and remote addresses left out.
QStringList PictureFiles(const QMimeData& data);

/// The formats of data that may carry a document's bytes (a PDF, a TIFF), in data's order.
QStringList DocumentFormats(const QMimeData& data);

/// True when data carries a picture itself: encoded picture bytes in a format Qt reads, or
/// a decoded image.
bool HasPictureData(const QMimeData& data);

/// The picture that data carries, checked and flattened as LoadPicture does a file: encoded
/// bytes are preferred (their size is checked before they are decoded), then a decoded
/// image. Fails with NotAPicture when data carries none.
LoadedPicture LoadMimePicture(const QMimeData& data);

}  // namespace tarvelon
