#pragma once

#include <cstdint>

// Between the program and its PDF renderer, tarvelon-pdf, a process of its own started at
// the first PDF over a socket that is its standard input and output. The program sends the
// file's length (8 bytes), the file, the dpi (4 bytes), the password's length (4 bytes) and
// the password (so that it never shows among the process's arguments, which every user of
// the machine may read); the renderer answers a PdfError
// and the page count (4 bytes each). Then, for each request of an op byte and a page index
// (4 bytes): kSizeOp answers the page's width and height in pixels (8 bytes each); kRenderOp,
// followed by the memory the page may take (8 bytes), answers 0, the width and height (4
// bytes each) and the pixels (0xFFRRGGBB words, row after row), or a non-zero code alone;
// kRenderGreyOp answers the same with a byte after the height: 1 when every pixel of the page
// is grey, and then its levels (one byte a pixel) in place of the words, so that a grey page
// read for its symbols crosses the socket and stays in the program at one byte a pixel; 0
// and the words otherwise. kRenderUsualOp is kRenderGreyOp within the memory a page usually
// takes: when any allocation of the page failed (poppler draws on without what it could not
// allocate) it answers kRenderNeedsMemory alone, so that the page is rendered again with all
// the room a page may have rather than read as a picture short of something; kRenderOp and
// kRenderGreyOp answer kRenderOutOfMemory alone then, the page being over all the memory it
// may take. A page over its memory or time may also die with the renderer, which the program
// then starts again.
// All numbers are in the machine's own byte order.
namespace tarvelon {

/// Why a PDF could not be opened.
enum class PdfError : std::int32_t { None, NoRenderer, Damaged, Encrypted, NoPages, WrongPassword };

/// The longest password sent to the renderer, in bytes.
inline constexpr std::int32_t kMaxPdfPasswordBytes = 4096;

inline constexpr char kSizeOp = 'S';
inline constexpr char kRenderOp = 'R';
inline constexpr char kRenderGreyOp = 'G';
inline constexpr char kRenderUsualOp = 'U';
inline constexpr std::int32_t kRenderFailed = 1;
inline constexpr std::int32_t kRenderNeedsMemory = 2;
inline constexpr std::int32_t kRenderOutOfMemory = 3;

/// Processor time one page may take to render, in milliseconds.
inline constexpr int kPdfPageMilliseconds = 1500;
/// Memory a page may take to render beyond what the renderer holds already: this much, and
/// three times its pixels at four bytes each (poppler's bitmap, the picture made of it, and
/// room for the images it draws).
inline constexpr std::int64_t kPdfPageBaseBytes = std::int64_t{128} << 20;
inline constexpr std::int64_t PdfPageMemoryBytes(std::int64_t widthPx, std::int64_t heightPx) {
    return kPdfPageBaseBytes + 3 * 4 * widthPx * heightPx;
}
/// Memory a page usually takes, renderer and reader together: poppler's 32-bit bitmap with its
/// alpha plane and then the image made of it, or the bitmap and an image drawn on it scaled
/// to the page (9 bytes a pixel, measured on scanned, photo and vector pages from 150 to 1200
/// dpi), and room for the renderer's own memory, fonts and glyphs (at most 2 MB measured).
/// The picture the program receives (1 or 4 bytes a pixel) and reads (4 and its luminance)
/// fits in what the renderer gives back once its bitmap is gone. A page that needs more is
/// rendered again within PdfPageMemoryBytes.
inline constexpr std::int64_t kPdfUsualBaseBytes = std::int64_t{16} << 20;
inline constexpr std::int64_t PdfPageUsualBytes(std::int64_t widthPx, std::int64_t heightPx) {
    return kPdfUsualBaseBytes + 9 * widthPx * heightPx;
}
/// Memory the renderer may hold while it opens a document and between pages.
inline constexpr std::int64_t kPdfOpenBytes = std::int64_t{1} << 30;

}  // namespace tarvelon
