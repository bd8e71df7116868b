#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "canvas/picture_loader.h"
#include "cli/page_ranges.h"
#include "picture/page_document.h"

namespace tarvelon {

/// Files that hold pages rather than one picture.
enum class PagedKind { None, Tiff, Pdf };

/// What the first bytes of a file say it is: a TIFF by its byte-order mark, a PDF by
/// "%PDF-" within its first kilobyte.
PagedKind SniffPaged(const QByteArray& head);

/// The pages of one file, as the library's readers load them (read/page_schedule.h).
class PageSource {
  public:
    virtual ~PageSource() = default;
    virtual int PageCount() const = 0;
    virtual const PageDocument& Document() const = 0;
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
