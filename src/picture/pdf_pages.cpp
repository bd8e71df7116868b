#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <string_view>

#include "picture/pdf_module.h"

namespace tarvelon::picture_detail {
namespace {

constexpr char kModuleName[] = "libtarvelon_pdf.so";
// A whole PDF ends with "%%EOF" within its last kilobyte (some writers add a little after it).
constexpr std::size_t kTrailerWindow = 1024;

std::string ProgramFolder() {
    std::string self(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", self.data(), self.size() - 1);
    if (length <= 0) return {};
    self.resize(std::size_t(length));
    return self.substr(0, self.rfind('/') + 1);
}

// Beside the program (the build tree), then where cmake --install puts it.
OpenPdfEntry LoadEntry(std::string* why) {
    static std::once_flag once;
    static OpenPdfEntry entry = nullptr;
    static std::string failure;
    std::call_once(once, [] {
        const std::string candidates[] = {ProgramFolder() + kModuleName,
                                          std::string(TARVELON_PDF_MODULE_DIR "/") + kModuleName};
        for (const std::string& path : candidates) {
            if (::access(path.c_str(), F_OK) != 0) continue;
            void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (!module) {
                failure = ::dlerror();
                continue;
            }
            entry = reinterpret_cast<OpenPdfEntry>(::dlsym(module, kOpenPdfEntryName));
            if (entry) return;
            failure = path + " has no " + kOpenPdfEntryName;
        }
        if (failure.empty()) failure = std::string(kModuleName) + " not found";
    });
    *why = failure;
    return entry;
}

std::string Describe(PdfError error) {
    switch (error) {
        case PdfError::None:
            return "no error";
        case PdfError::NoModule:
            return "PDF support is not installed";
        case PdfError::Damaged:
            return "damaged PDF";
        case PdfError::Encrypted:
            return "encrypted PDF: it needs a password";
        case PdfError::NoPages:
            return "PDF without pages";
    }
    return {};
}

}  // namespace

OpenedDocument OpenPdf(DocumentBytes bytes, int dpi) {
    OpenedDocument opened;
    const std::size_t tail = std::min(bytes->size(), kTrailerWindow);
    const std::string_view end(reinterpret_cast<const char*>(bytes->data() + bytes->size() - tail),
                               tail);
    if (end.find("%%EOF") == std::string_view::npos) {
        opened.error = "truncated PDF (it does not end in %%EOF)";
        return opened;
    }
    std::string detail;
    const OpenPdfEntry entry = LoadEntry(&detail);
    if (!entry) {
        opened.error = Describe(PdfError::NoModule) + " (" + detail + ")";
        return opened;
    }
    int error = int(PdfError::None);
    opened.document.reset(entry(bytes, dpi, &error));
    if (!opened.document)
        opened.error = Describe(error == int(PdfError::None) ? PdfError::Damaged : PdfError(error));
    return opened;
}

}  // namespace tarvelon::picture_detail

namespace tarvelon {

DocumentKind DocumentKindOf(std::span<const std::uint8_t> head) {
    constexpr std::size_t kPdfHeaderWindow = 1024;
    const auto starts = [&](std::string_view mark) {
        return head.size() >= mark.size() &&
               std::equal(mark.begin(), mark.end(), head.begin(),
                          [](char m, std::uint8_t d) { return std::uint8_t(m) == d; });
    };
    using namespace std::string_view_literals;
    if (starts("II*\0"sv) || starts("MM\0*"sv) || starts("II+\0"sv) || starts("MM\0+"sv))
        return DocumentKind::Tiff;
    const std::string_view window(reinterpret_cast<const char*>(head.data()),
                                  std::min(head.size(), kPdfHeaderWindow));
    if (window.find("%PDF-") != std::string_view::npos) return DocumentKind::Pdf;
    return DocumentKind::None;
}

OpenedDocument OpenDocument(DocumentBytes bytes, DocumentKind kind, int dpi) {
    if (kind == DocumentKind::Tiff) return picture_detail::OpenTiff(std::move(bytes));
    return picture_detail::OpenPdf(std::move(bytes), dpi);
}

}  // namespace tarvelon
