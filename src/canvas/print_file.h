#pragma once

#include <QByteArray>
#include <QImage>
#include <QPointF>
#include <QString>
#include <optional>

#include "canvas/symbol_file.h"
#include "render/print_geometry.h"

class QPainter;

namespace tarvelon {

/// The file formats of print geometry: raster PNG (with its resolution) and three vector
/// formats measured in millimetres or points.
enum class PrintFormat { Png, Svg, Pdf, Eps };

/// The print format of a file format (files/file_format.h); nullopt for BMP.
std::optional<PrintFormat> PrintFormatOf(std::optional<FileFormat> format);
FileFormat FileFormatOf(PrintFormat format);
QString PrintFormatExtension(PrintFormat format);

/// The font of the human-readable line, a plain sans-serif.
QString PrintFontFamily();

/// Paints a layout's bars and text with painter's current pen-less brush: every layout unit
/// becomes unitsPerLayoutUnit painter units, and the label's top-left corner lands at
/// origin (painter units). Does not paint the white background.
void PaintPrintLayout(QPainter& painter, const PrintLayout& layout, QPointF origin,
                      double unitsPerLayoutUnit, bool antialiasText);

/// A raster layout (RasterDevice(dpi)) as a white RGB32 image with that resolution: bars
/// cover whole pixels exactly, and nothing is antialiased.
QImage RasterisePrintLayout(const PrintLayout& layout, int dpi);

/// A vector layout (kVectorDevice, millimetres) as a file.
QByteArray EncodePrintSvg(const PrintLayout& layout);
QByteArray EncodePrintEps(const PrintLayout& layout);
/// One page exactly the label's size, through Qt's PDF writer and SetPdfMediaBox; empty on
/// failure.
QByteArray EncodePrintPdf(const PrintLayout& layout);
/// Sets the page box of a one-page PDF that Qt wrote (its only "/MediaBox [0 0 W H]") to
/// widthPt x heightPt points, in place: the new box is padded with spaces to the old one's
/// length, so no object moves and the cross-reference table stays true. False, and pdf
/// unchanged, when there is not exactly one such box or the new one is longer.
bool SetPdfMediaBox(QByteArray* pdf, double widthPt, double heightPt);

/// Lays symbols out in print geometry and encodes them. One encoder serves one thread.
class PrintEncoder {
  public:
    /// dpi: kMinDpi..kMaxDpi, used by PNG only. Precondition: the settings are in range.
    PrintEncoder(const PrintSettings& settings, int dpi, PrintFormat format);

    /// The layout for this encoder's device (pixels for PNG, millimetres otherwise). A
    /// non-empty line replaces the data as the human-readable line, where there is one.
    PrintLayout Layout(std::u16string_view data, std::u16string_view line = {}) const;
    /// Empty data is refused, as is a picture over the picture size limits.
    EncodedSymbol Encode(std::u16string_view data, std::u16string_view line = {}) const;

  private:
    PrintSettings m_settings;
    int m_dpi;
    PrintFormat m_format;
};

}  // namespace tarvelon
