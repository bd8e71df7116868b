#pragma once

#include "picture/page_document.h"

// Between the program and the PDF module, which is loaded at the first PDF.
namespace tarvelon {

/// Why a PDF could not be opened.
enum class PdfError { None, NoModule, Damaged, Encrypted, NoPages };

/// The module's entry point, by this name: bytes are the whole file; returns null and sets
/// error (a PdfError) on failure. The document keeps the bytes.
using OpenPdfEntry = PageDocument* (*)(const DocumentBytes& bytes, int dpi, int* error);
inline constexpr char kOpenPdfEntryName[] = "TarvelonOpenPdfPages";

}  // namespace tarvelon
