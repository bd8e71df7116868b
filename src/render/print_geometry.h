#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "render/draw_barcode.h"

namespace tarvelon {

inline constexpr double kMmPerInch = 25.4;
/// One mil is a thousandth of an inch; label makers quote the X-dimension in mils.
inline constexpr double kMmPerMil = kMmPerInch / 1000.0;

// The ranges the print settings accept.
inline constexpr double kMinModuleMm = 0.1;
inline constexpr double kMaxModuleMm = 10.0;
inline constexpr double kMinRatio = 2.0;
inline constexpr double kMaxRatio = 3.0;
/// The Code 39 standard asks for a wide-to-narrow ratio of at least 2.2 when the narrow
/// element is narrower than 0.5 mm (below that, 2.0 is enough).
inline constexpr double kMinRatioSmallModule = 2.2;
inline constexpr double kSmallModuleMm = 0.5;
inline constexpr double kMaxBarReductionOfModule = 0.4;
inline constexpr int kMinQuietZoneModules = 10;
inline constexpr int kMaxQuietZoneModules = 100;
inline constexpr double kMinHeightMm = 1.0;
inline constexpr double kMaxHeightMm = 1000.0;
inline constexpr int kMinDpi = 72;
inline constexpr int kMaxDpi = 4800;
inline constexpr int kDefaultDpi = 300;
/// The default height: the larger of this share of the symbol's length and kMinDefaultHeightMm.
inline constexpr double kDefaultHeightShare = 0.15;
inline constexpr double kMinDefaultHeightMm = 6.35;

/// A symbol's physical size and shape. Every length is in millimetres.
struct PrintSettings {
    double moduleMm = 10 * kMmPerMil;             ///< the narrow element, the X-dimension
    double ratio = 3.0;                           ///< wide to narrow
    double barReductionMm = 0.0;                  ///< bars narrower and spaces wider by this much
    double heightMm = 0.0;                        ///< of the bars; 0 picks the default height
    int quietZoneModules = kMinQuietZoneModules;  ///< white on each side
    bool humanReadable = true;                    ///< the data centred under the bars
    bool checkChar = false;                       ///< the modulo-43 check character after the data
};

/// The smallest ratio the standard allows for this module.
double MinRatioFor(double moduleMm);

/// The grid a layout is made for. Raster output snaps every edge to whole device pixels;
/// vector output keeps millimetres exactly.
struct PrintDevice {
    double unitsPerMm = 1.0;
    bool wholeUnits = false;
};
PrintDevice RasterDevice(int dpi);
inline constexpr PrintDevice kVectorDevice{1.0, false};

/// One bar: its left edge and width in device units, from the label's left edge.
struct PrintBar {
    double left;
    double width;
};

/// A symbol laid out for one device. Everything is in device units, with the origin at the
/// label's top-left corner and y growing downwards.
struct PrintLayout {
    std::u16string error;  ///< the renderer's error text for refused data ("# 字符无效")
    std::vector<PrintBar> bars;
    double narrowBar = 0, wideBar = 0, narrowSpace = 0, wideSpace = 0;
    double labelWidth = 0, labelHeight = 0;
    double barsTop = 0, barsHeight = 0;
    std::u16string text;  ///< the human-readable line; empty without it
    double textSize = 0;  ///< the font's em height
    double textCentreX = 0;
    double textBaseline = 0;
    bool ok() const { return error.empty(); }
};

/// Lays the Code 39 symbol of data (upper-cased by toUpper) out in the settings' geometry.
/// Refused data gives an error (the first invalid character, as DrawBarcode prints it, or
/// "no data to draw") and no bars. Precondition: the settings lie within the ranges above;
/// on a raster device each kind of element (narrow or wide, bar or space) has one whole width,
/// strictly within a pixel of the settings' width for it, and none is narrower than a pixel
/// (where even a wide element is under a pixel, 1 px narrow and 3 px wide, no reduction).
PrintLayout LayoutPrintSymbol(std::u16string_view data, const PrintSettings& settings,
                              const PrintDevice& device, UpperCaseUnit toUpper = AsciiUpperCase);

}  // namespace tarvelon
