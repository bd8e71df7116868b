#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "canvas/picture_loader.h"
#include "cli/page_ranges.h"

namespace tarvelon {

/// Files that hold pages rather than one picture.
enum class PagedKind { None, Tiff, Pdf };

/// What the first bytes of a file say it is: a TIFF by its byte-order mark, a PDF by
/// "%PDF-" within its first kilobyte.
PagedKind SniffPaged(const QByteArray& head);

/// The pages of one file, decoded one at a time. One object serves one thread; Reopen gives
/// another for another thread.
class PageSource {
  public:
    virtual ~PageSource() = default;
    virtual int PageCount() const = 0;
    /// Page index (0-based), checked against the picture limits of picture_loader.h before
    /// it is decoded or rendered.
    virtual LoadedPicture LoadPage(int index) const = 0;
    /// The size a page will have, in pixels; used to share memory out among threads.
    virtual QSize PageSizePx(int index) const = 0;
    /// Memory the page takes while it is rendered beyond its picture, in bytes.
    virtual qint64 WorkingBytesOfPage(int index) const = 0;
    virtual std::unique_ptr<PageSource> Reopen() const = 0;
};

struct OpenedPages {
    std::unique_ptr<PageSource> source;  ///< null on failure
    QString error;                       ///< why the file cannot be read at all
    bool encrypted = false;              ///< a PDF that needs a password
    bool wrongPassword = false;          ///< an encrypted PDF the password given does not open
};

/// Opens the pages of a file of kind (not None); a PDF's pages are rendered at dpi, an
/// encrypted one opened with password.
OpenedPages OpenPages(const QByteArray& bytes, PagedKind kind, int dpi,
                      const std::string& password = {});

/// Parses a --pages value with the rules of ParsePageRanges in page_ranges.h.
bool ParsePageRanges(const QString& text, PageRanges* ranges);

}  // namespace tarvelon
