#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <memory>

namespace tarvelon {

/// The pages of one PDF document, rendered one at a time. One object serves one thread;
/// Reopen gives another for another thread.
class PdfPages {
  public:
    virtual ~PdfPages() = default;
    virtual int PageCount() const = 0;
    /// The size of page index (0-based) rendered at dpi dots per inch, in pixels.
    virtual QSize PageSizePx(int index, int dpi) const = 0;
    /// Page index rendered at dpi on white; a null image when the page cannot be rendered.
    virtual QImage RenderPage(int index, int dpi) const = 0;
    /// The same document opened again, for rendering on another thread; null on failure.
    virtual std::unique_ptr<PdfPages> Reopen() const = 0;
};

/// Why a PDF could not be opened.
enum class PdfError { None, NoModule, Damaged, Encrypted, NoPages };

struct OpenedPdf {
    std::unique_ptr<PdfPages> pages;  ///< null on failure
    PdfError error = PdfError::None;
    QString detail;  ///< more words on the error
};

/// Opens PDF data. The PDF renderer (poppler) lives in a module of its own that is loaded
/// at the first call, so that reading any other picture never loads it.
OpenedPdf OpenPdf(const QByteArray& data);

/// A short English reason ("encrypted: it needs a password").
QString DescribePdfError(PdfError error);

/// The module's entry point, by this name: data is the whole file; returns null and sets
/// error (a PdfError) and detail on failure.
using OpenPdfEntry = PdfPages* (*)(const QByteArray& data, int* error, QString* detail);
inline constexpr char kOpenPdfEntryName[] = "TarvelonOpenPdf";

}  // namespace tarvelon
