#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <string>

#include "canvas/picture_loader.h"

namespace tarvelon {

/// The pages of a document, one picture each, loaded one at a time on the thread that
/// opened it: a TIFF (one page or many) or a PDF, read by the loaders `tarvelon read` uses.
class DocumentPages {
  public:
    virtual ~DocumentPages() = default;
    virtual int PageCount() const = 0;
    /// Page index (0-based) as a picture, checked against the picture limits before it is
    /// decoded or rendered; a failure says why, and keeps nothing.
    virtual LoadedPicture LoadPage(int index) const = 0;
};

/// PDF pages are rendered at this resolution, as `tarvelon read` renders them by default.
inline constexpr int kDocumentDpi = 300;

/// True when the first bytes of a file (its first kilobyte will do) are those of a TIFF or a
/// PDF.
bool IsDocument(const QByteArray& head);

struct OpenedDocumentPages {
    std::unique_ptr<DocumentPages> pages;  ///< null on failure
    QString error;                         ///< why the document cannot be read at all, English
    bool encrypted = false;                ///< a PDF that needs a password
    bool wrongPassword = false;            ///< an encrypted PDF the password given does not open
};

/// Opens the whole file's bytes as a document, an encrypted PDF with password (UTF-8).
/// Precondition: IsDocument(bytes).
OpenedDocumentPages OpenDocumentPages(const QByteArray& bytes, const std::string& password = {});

}  // namespace tarvelon
