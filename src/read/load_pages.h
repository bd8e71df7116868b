#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "picture/picture_decoder.h"

// The one way a file's bytes become pictures for the library's reader: every format that
// decodes without Qt comes in here, a picture file as one page, a document as its pages.
namespace tarvelon {

/// The pages of one file. Pages load one at a time, from several threads at once.
class PagesForRead {
  public:
    virtual ~PagesForRead() = default;
    virtual int PageCount() const = 0;
    /// Page index (0-based, below PageCount()) decoded, or its error.
    virtual DecodedPicture LoadPage(int index) const = 0;
};

/// A file opened for reading, or why it cannot be: NotAPicture for a format not decoded here.
struct OpenedForRead {
    std::unique_ptr<PagesForRead> pages;  ///< null on failure
    PictureError error = PictureError::None;
    std::string detail;  ///< the decoder's words, when it gave any (UTF-8)
};

/// Opens the file held in bytes, which the caller keeps alive and unchanged while the pages
/// are in use; documents render at dpi. Nothing is printed.
OpenedForRead LoadPagesForRead(std::span<const std::uint8_t> bytes, int dpi);

}  // namespace tarvelon
