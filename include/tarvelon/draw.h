#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tarvelon/error.h"
#include "tarvelon/export.h"
#include "tarvelon/pixels.h"
#include "tarvelon/variant.h"

namespace tarvelon {

/// Canvas geometry draws as the window's canvas does: columns of whole pixels from column
/// 20, scale x scale pixels each. Print geometry lays the symbol out in millimetres.
enum class DrawGeometry { Canvas, Print };

/// What Draw gives: the pixels alone, or a file's bytes as well. SVG, PDF and EPS are drawn
/// in print geometry.
enum class DrawFormat { Pixels, Png, Svg, Pdf, Eps };

struct DrawOptions {
    DrawGeometry geometry = DrawGeometry::Canvas;
    DrawFormat format = DrawFormat::Pixels;
    bool humanReadable = true;  ///< the data printed under the bars
    bool checkChar = false;     ///< the modulo-43 check character after the data
    bool printOptimize = true;  ///< canvas geometry: every space and gap one column wider
    bool fullAscii = false;     ///< data is any ASCII text, drawn as Full ASCII
    int scale = 1;              ///< canvas geometry: 1 to 20
    // Print geometry, in millimetres.
    double moduleMm = 0.254;      ///< the narrow element, 0.1 to 10
    double ratio = 3.0;           ///< wide to narrow, 2 to 3 (2.2 below a 0.5 mm module)
    double barReductionMm = 0.0;  ///< bars narrower, spaces wider, by this much
    double heightMm = 0.0;        ///< of the bars, 1 to 1000; 0: 15 % of the length, 6.35 at least
    int quietZoneModules = 10;    ///< 10 to 100
    int dpi = 300;                ///< print geometry's pixels and PNG: 72 to 4800
    /// Draw data as this application standard, as `tarvelon draw --variant` does: validated
    /// (its check digit computed, or verified when given), encoded as the standard encodes
    /// it, with the standard's line under the bars. Not with checkChar or fullAscii, and
    /// LOGMARS not with a ratio other than 3 or a height below 6.35 mm (InvalidOption). Auto
    /// cannot be drawn; Hibc draws as HibcLic.
    Variant variant = Variant::None;
    bool vinPrefix = false;  ///< Vin: an "I" before the VIN in the bars, as vehicles carry it
};

/// A drawing: white background, black bars, the text antialiased.
struct Drawing {
    ErrorKind error = ErrorKind::None;
    std::string message;  ///< the error's text (UTF-8); empty when drawn
    std::int32_t widthPx = 0;
    std::int32_t heightPx = 0;
    /// 8-bit grey, 0 black, row after row without padding: widthPx * heightPx bytes.
    std::vector<std::uint8_t> pixels;
    /// The file's bytes for Png, Svg, Pdf and Eps; empty for Pixels.
    std::vector<std::uint8_t> bytes;
    bool ok() const { return error == ErrorKind::None; }
    /// The pixels as Read takes them; valid while the drawing lives and pixels is unchanged.
    LumaView View() const { return {pixels.data(), widthPx, heightPx, widthPx}; }
};

/// Draws data (UTF-8) as a Code 39 symbol. InvalidCharacter, with the renderer's text, for a
/// character that cannot be drawn; NoData for empty data; InvalidOption for an option out
/// of range; TooLarge for a picture over 64 megapixels. Data that a variant refuses gives
/// VariantWrongCheck, VariantWrongLength, VariantBadCharacter with the reason in English.
TARVELON_API Drawing Draw(std::string_view data, const DrawOptions& options = {});

/// Writes bytes to path whole or not at all, as the command line writes its files: through
/// a temporary file in the same folder renamed over path once complete. WriteFailed, with
/// the system's reason in *reason when given, and any old file untouched, on failure.
TARVELON_API ErrorKind WriteFile(const std::string& path, std::span<const std::uint8_t> bytes,
                                 std::string* reason = nullptr);

}  // namespace tarvelon
