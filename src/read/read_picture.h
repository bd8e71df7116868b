#pragma once

#include <functional>
#include <string>
#include <vector>

#include "picture/picture_decoder.h"
#include "reader/row_decoder.h"
#include "scan/scan_reader.h"
#include "symbology/symbol_text.h"

// Reading one loaded picture without a start point, as `read` does, on the picture's rows:
// no Qt, so that the library, the quick read path and the full command line read alike.
namespace tarvelon {

/// One symbol found in a picture: where and how it was found, and what it says.
struct SymbolReport {
    ScannedSymbol found;    ///< text holds the raw symbol characters
    SymbolMeaning meaning;  ///< under --check and --full-ascii
};

struct ReadOutcome {
    std::vector<ScannedSymbol> symbols;  ///< top to bottom; empty on failure
    std::u16string failure;              ///< the reader's error text when nothing read
};

/// Opaque 0xFFRRGGBB pixels as the readers see them: colours compare without the alpha byte.
PixelRows RgbRows(const RgbView& pixels);

/// The 8-bit levels of a grey picture as the readers see them: as RgbRows of its RGB32
/// pixels would read, and its own luminance.
PixelRows GreyRows(const LumaView& grey);

/// A decoded picture's pixels as the readers see them: its grey levels when it has them,
/// else its RGB pixels. Valid while picture lives.
PixelRows RowsOf(const DecodedPicture& picture);

/// Pure black drawings read by the exact search, anything else by the scan reader; with all,
/// every symbol, the scan first (the exact search stops at one symbol). Without all, one
/// symbol: of the scan's, the one the most scan lines agree on (then the largest, then the
/// top-most).
ReadOutcome ReadPicture(const PixelRows& picture, bool all);

/// The same when the caller has the picture's luminance already (LumaRow of every pixel of
/// picture, same size): it is read in place of a copy made here.
ReadOutcome ReadPicture(const PixelRows& picture, const LumaView& luma, bool all);

/// Whether the exact search could find a symbol in a picture with this luminance. It reads
/// bars of pure black only (luminance 0; not every pixel of luminance 0 is pure black), and
/// a row that decodes holds at least the ten bars of the start and stop characters. False
/// lets a caller leave out the exact search and the colour rows it reads.
bool MayHoldExactSymbol(const LumaView& luma);

/// The scan reader's stage of the pipeline: ScanPicture, or a stand-in where a caller's tests
/// need one. It runs on whatever thread reads.
using ScanStage = std::function<ScanResult(const LumaView&)>;

/// ReadPicture of a picture whose luminance this is and in which the exact search cannot
/// find a symbol (MayHoldExactSymbol is false): the same outcome, from the scan reader alone.
ReadOutcome ReadPictureByScan(const LumaView& luma, bool all);

/// The scan reader's stage of ReadPicture alone on a picture's rows: their luminance as
/// ReadPicture makes it, read by scan (ScanPicture when empty), the symbols kept as
/// ReadPicture keeps them. The window reads a whole canvas so; its own exact read is the
/// press at the pointer.
ReadOutcome ReadPictureByScan(const PixelRows& picture, bool all, const ScanStage& scan);

/// As a press at (x, y) on the picture reads: ReadBarcode from there, on the pointer's row
/// and tries - 1 rows below it (tries is clamped to 1..12). With placed, the symbol has the
/// place ExactSymbolAt gives it on the first of those rows that reads it; otherwise only its
/// text. On failure, the reader's text.
ReadOutcome ReadAtPoint(const PixelRows& picture, std::int32_t x, std::int32_t y,
                        std::int32_t tries, bool placed);

/// What the symbols read mean under check and fullAscii; error is empty when at least one
/// counts, otherwise the reason to give for the picture.
struct PictureSymbols {
    std::vector<SymbolReport> symbols;
    std::u16string error;
};
PictureSymbols InterpretOutcome(ReadOutcome outcome, bool check, bool fullAscii);

}  // namespace tarvelon
