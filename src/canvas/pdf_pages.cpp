/*
 * Finds the PDF renderer's shared library at run time and calls its entry point to open a
 * document. OpenPdf asks LoadEntry for the function, hands it the data and turns its raw pointer
 * and error number into an OpenedPdf that owns the pages.
 */
#include "canvas/pdf_pages.h"

#include <dlfcn.h>

#include <QFileInfo>
#include <mutex>

namespace tarvelon {
namespace {

constexpr char kModuleName[] = "libtarvelon_pdf.so";

// Beside the program (the build tree), then where cmake --install puts it.
OpenPdfEntry LoadEntry(QString* why) {
    // The search runs once in the process and its outcome is kept, failure included; threads that
    // call meanwhile wait for it.
    static std::once_flag once;
    static OpenPdfEntry entry = nullptr;
    static QString failure;
    std::call_once(once, [] {
        // canonicalPath resolves the link and drops the file name, leaving the program's own
        // directory.
        const QString here = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
        const QString candidates[] = {
            here + u'/' + QLatin1String(kModuleName),
            QStringLiteral(TARVELON_PDF_MODULE_DIR "/") + QLatin1String(kModuleName)};
        for (const QString& path : candidates) {
            if (!QFileInfo::exists(path)) continue;
            // RTLD_NOW resolves the module's symbols at once, so an unresolved function fails
            // here, with a reason, and not in the middle of a call.
            void* module = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
            if (!module) {
                failure = QString::fromLocal8Bit(dlerror());
                continue;
            }
            entry = reinterpret_cast<OpenPdfEntry>(dlsym(module, kOpenPdfEntryName));
            if (entry) return;
            failure = QStringLiteral("%1 has no %2").arg(path, QLatin1String(kOpenPdfEntryName));
        }
        if (failure.isEmpty())
            failure = QStringLiteral("%1 not found").arg(QLatin1String(kModuleName));
    });
    *why = failure;
    return entry;
}

}  // namespace

OpenedPdf OpenPdf(const QByteArray& data) {
    OpenedPdf opened;
    const OpenPdfEntry entry = LoadEntry(&opened.detail);
    if (!entry) {
        opened.error = PdfError::NoModule;
        return opened;
    }
    // A first candidate that failed leaves its message behind even when the second one loads.
    opened.detail.clear();
    int error = int(PdfError::None);
    opened.pages.reset(entry(data, &error, &opened.detail));
    // Null pages with the error still None count as Damaged, so a failure is not reported as None.
    if (!opened.pages)
        opened.error = error == int(PdfError::None) ? PdfError::Damaged : PdfError(error);
    return opened;
}

QString DescribePdfError(PdfError error) {
    switch (error) {
        case PdfError::None:
            return QStringLiteral("no error");
        case PdfError::NoModule:
            return QStringLiteral("PDF support is not installed");
        case PdfError::Damaged:
            return QStringLiteral("damaged PDF");
        case PdfError::Encrypted:
            return QStringLiteral("encrypted PDF: it needs a password");
        case PdfError::NoPages:
            return QStringLiteral("PDF without pages");
    }
    return {};
}

}  // namespace tarvelon
