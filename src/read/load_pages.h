#pragma once

#include <memory>
#include <string>

#include "picture/page_document.h"
#include "picture/picture_decoder.h"

// The one way a file's bytes become pictures for the library's reader: every format that
// decodes without Qt comes in here, a picture file as one page, a document (TIFF, PDF) as
// its pages.
namespace tarvelon {

/// A file opened for reading, or why it cannot be.
struct OpenedForRead {
    /// The file's pages; a picture file has one. Null on failure.
    std::unique_ptr<PageDocument> pages;
    /// NotAPicture for a format not decoded here.
    PictureError error = PictureError::None;
    /// Why a document (TIFF, PDF) cannot be opened, in its reader's words; empty otherwise.
    std::string documentError;
    bool encrypted = false;      ///< the document is a PDF that needs a password
    bool wrongPassword = false;  ///< an encrypted PDF that password does not open
};

/// Opens the file held in bytes; a PDF's pages render at dpi, an encrypted one opened with
/// password. A picture file's page comes as grey levels where it is grey
/// (PictureLayout::ForReading). Nothing is printed.
OpenedForRead LoadPagesForRead(DocumentBytes bytes, int dpi, const std::string& password = {});

}  // namespace tarvelon
