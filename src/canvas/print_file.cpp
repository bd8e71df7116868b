/*
 * Turns data into the bytes of a printable symbol file. PrintEncoder::Encode first has the symbol
 * laid out, in pixels for PNG and in millimetres for the vector formats, then passes that layout
 * to the encoder of its format. PNG and PDF share PaintPrintLayout, which draws on any QPainter at
 * a given scale, while SVG is written directly as text. A failure comes back as a message beside
 * empty bytes.
 */
#include "canvas/print_file.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <cmath>
#include <vector>

#include "canvas/picture_loader.h"
#include "canvas/qt_text.h"
#include "canvas/png_writer.h"

namespace tarvelon {
namespace {

constexpr double kMetresPerInch = 0.0254;

// Up to ten significant digits without trailing zeros, and with a decimal point whatever the
// locale, as SVG needs.
QString Number(double value) { return QString::number(value, 'g', 10); }

// Takes doubles, so that the product of two large sides cannot overflow an integer.
bool TooLarge(double widthPx, double heightPx) {
    return widthPx > kMaxPictureSidePx || heightPx > kMaxPictureSidePx ||
           widthPx * heightPx > double(kMaxPicturePixels);
}

// The layout in the bottom-left corner of a page grown to whole points (Qt's PDF writer
// writes a page's size as whole points); the symbol itself is unchanged.
PrintLayout OnWholePointPage(const PrintLayout& layout) {
    // For example, a label 50 mm wide is 141.73 points; the page becomes 142 points, or 50.094 mm.
    constexpr double kMmPerPoint = kMmPerInch / 72.0;
    PrintLayout page = layout;
    // The small subtraction keeps rounding noise from adding a point to a size that is already
    // whole: 25.4 mm stays 72 points.
    page.labelWidth = std::ceil(layout.labelWidth / kMmPerPoint - 1e-9) * kMmPerPoint;
    page.labelHeight = std::ceil(layout.labelHeight / kMmPerPoint - 1e-9) * kMmPerPoint;
    // y grows downwards, so the added height lies above the label and its contents move down by
    // that much. Added width lies to the right, so no x changes.
    const double dy = page.labelHeight - layout.labelHeight;
    page.barsTop += dy;
    page.textBaseline += dy;
    return page;
}

}  // namespace

std::optional<PrintFormat> PrintFormatOf(std::optional<FileFormat> format) {
    if (!format || !UseOf(*format).print) return std::nullopt;
    switch (*format) {
        case FileFormat::Svg:
            return PrintFormat::Svg;
        case FileFormat::Pdf:
            return PrintFormat::Pdf;
        case FileFormat::Eps:
            return PrintFormat::Eps;
        // Whatever else passed the print test above is written as PNG.
        default:
            return PrintFormat::Png;
    }
}

FileFormat FileFormatOf(PrintFormat format) {
    switch (format) {
        case PrintFormat::Svg:
            return FileFormat::Svg;
        case PrintFormat::Pdf:
            return FileFormat::Pdf;
        case PrintFormat::Eps:
            return FileFormat::Eps;
        case PrintFormat::Png:
            break;
    }
    return FileFormat::Png;
}

QString PrintFormatExtension(PrintFormat format) {
    return QString::fromLatin1(FileFormatName(FileFormatOf(format)));
}

QString PrintFontFamily() { return QStringLiteral("DejaVu Sans"); }

void PaintPrintLayout(QPainter& painter, const PrintLayout& layout, QPointF origin,
                      double unitsPerLayoutUnit, bool antialiasText) {
    // Layout positions are multiplied by this and then shifted by origin: 1 for pixels on an
    // image, 100 for millimetres on the PDF page.
    const double k = unitsPerLayoutUnit;
    const double top = origin.y() + layout.barsTop * k;
    const double height = layout.barsHeight * k;
    // One call for all bars: the PDF writer then emits them as one filled path.
    std::vector<QRectF> rects;
    rects.reserve(layout.bars.size());
    for (const PrintBar& bar : layout.bars)
        rects.emplace_back(origin.x() + bar.left * k, top, bar.width * k, height);
    painter.save();
    // A pen would outline the bars, making them wider and the spaces between them narrower.
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawRects(rects.data(), int(rects.size()));
    painter.restore();
    if (layout.text.empty()) return;
    QFont font(PrintFontFamily());
    // Qt takes only whole pixel sizes above zero, so tiny text is held at 1. On the PDF page a
    // size of 2.5 mm becomes 250.
    font.setPixelSize(std::max(1, int(std::lround(layout.textSize * k))));
    font.setStyleStrategy(antialiasText ? QFont::PreferAntialias : QFont::NoAntialias);
    const QString text = ToQString(layout.text);
    // Measured for the device being painted, so the advance is in the units of the drawing.
    const QFontMetricsF metrics(font, painter.device());
    const double advance = metrics.horizontalAdvance(text);
    painter.save();
    painter.setFont(font);
    painter.setPen(Qt::black);
    // drawText starts at the left end of the baseline, so half the advance is taken off to centre
    // the text.
    painter.drawText(QPointF(origin.x() + layout.textCentreX * k - advance / 2,
                             origin.y() + layout.textBaseline * k),
                     text);
    painter.restore();
}

QImage RasterisePrintLayout(const PrintLayout& layout, int dpi) {
    // One layout unit is one pixel here, so the layout must be one made for a raster device; a
    // fraction of a pixel would be dropped.
    QImage image(int(layout.labelWidth), int(layout.labelHeight), QImage::Format_RGB32);
    // 300 dpi becomes 11811 dots per metre. This only labels the image with its print size; the
    // pixel count comes from the layout.
    const int dotsPerMetre = int(std::lround(dpi / kMetresPerInch));
    image.setDotsPerMeterX(dotsPerMetre);
    image.setDotsPerMeterY(dotsPerMetre);
    image.fill(Qt::white);
    QPainter painter(&image);
    // Without smoothing each pixel is fully black or white, which keeps bar edges sharp.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    PaintPrintLayout(painter, layout, QPointF(0, 0), 1.0, false);
    return image;
}

QByteArray EncodePrintSvg(const PrintLayout& layout) {
    QString svg;
    svg += QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    // The viewBox repeats the size in millimetres, so one user unit is one millimetre and layout
    // numbers go in unscaled.
    svg += QStringLiteral(
               "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1mm\" height=\"%2mm\" "
               "viewBox=\"0 0 %1 %2\" shape-rendering=\"crispEdges\">\n")
               .arg(Number(layout.labelWidth), Number(layout.labelHeight));
    svg += QStringLiteral("<rect x=\"0\" y=\"0\" width=\"%1\" height=\"%2\" fill=\"#ffffff\"/>\n")
               .arg(Number(layout.labelWidth), Number(layout.labelHeight));
    svg += QStringLiteral("<g fill=\"#000000\">\n");
    const QString top = Number(layout.barsTop);
    const QString height = Number(layout.barsHeight);
    for (const PrintBar& bar : layout.bars) {
        svg += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\"/>\n")
                   .arg(Number(bar.left), top, Number(bar.width), height);
    }
    svg += QStringLiteral("</g>\n");
    if (!layout.text.empty()) {
        // A single arg call fills all five places, so a "%1" within the text is not mistaken for a
        // placeholder. Escaping keeps characters such as & and < from breaking the XML.
        svg += QStringLiteral(
                   "<text x=\"%1\" y=\"%2\" font-family=\"%3, sans-serif\" font-size=\"%4\" "
                   "text-anchor=\"middle\" fill=\"#000000\">%5</text>\n")
                   .arg(Number(layout.textCentreX), Number(layout.textBaseline), PrintFontFamily(),
                        Number(layout.textSize), ToQString(layout.text).toHtmlEscaped());
    }
    svg += QStringLiteral("</svg>\n");
    return svg.toUtf8();
}

// Overwrites the page box in place, keeping its byte length. Returns false and leaves the file
// untouched when there is no such box, more than one, or too little room.
bool SetPdfMediaBox(QByteArray* pdf, double widthPt, double heightPt) {
    static const QRegularExpression box(QStringLiteral("/MediaBox \\[0 0 [0-9.]+ [0-9.]+\\]"));
    // Latin-1 maps each byte to one character, so positions in the text are also byte offsets in
    // the file.
    const QString text = QString::fromLatin1(*pdf);
    QRegularExpressionMatchIterator matches = box.globalMatch(text);
    if (!matches.hasNext()) return false;
    const QRegularExpressionMatch match = matches.next();
    if (matches.hasNext()) return false;
    QByteArray replacement =
        QStringLiteral("/MediaBox [0 0 %1 %2")
            .arg(QString::number(widthPt, 'f', 4), QString::number(heightPt, 'f', 4))
            .toLatin1();
    const qsizetype length = match.capturedLength();
    // The extra 1 is for the closing bracket. A box of "[0 0 142 71]" could not hold "[0 0
    // 141.7323 70.8661]", for instance.
    if (replacement.size() + 1 > length) return false;
    // Spaces keep every later object where the cross-reference table says it is.
    replacement += QByteArray(length - 1 - replacement.size(), ' ');
    replacement += ']';
    pdf->replace(match.capturedStart(), length, replacement);
    return true;
}

QByteArray EncodePrintPdf(const PrintLayout& label) {
    // Qt writes a page of whole points; the label is drawn in its bottom-left corner, where
    // PDF's page space starts, and the page's box is then cut down to the label.
    const PrintLayout layout = OnWholePointPage(label);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // Writer and painter live only in this block, so the PDF is complete before its bytes are
        // edited below.
        QPdfWriter writer(&buffer);
        // One device unit is a hundredth of a millimetre.
        constexpr int kPdfDpi = 2540;
        writer.setResolution(kPdfDpi);
        writer.setCreator(QStringLiteral("Tarvelon"));
        writer.setTitle(ToQString(layout.text));
        // ExactMatch stops Qt from swapping in a standard paper size that is nearly the same. Zero
        // margins put the painter's origin at the page corner.
        writer.setPageLayout(
            QPageLayout(QPageSize(QSizeF(layout.labelWidth, layout.labelHeight),
                                  QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
                        QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
        QPainter painter;
        // Empty bytes are the sign of failure that Encode looks for.
        if (!painter.begin(&writer)) return {};
        PaintPrintLayout(painter, layout, QPointF(0, 0), kPdfDpi / kMmPerInch, true);
        painter.end();
    }
    constexpr double kPointsPerMm = 72.0 / kMmPerInch;
    // Should a later Qt write its box otherwise, the page stays whole points, the label in it.
    SetPdfMediaBox(&bytes, label.labelWidth * kPointsPerMm, label.labelHeight * kPointsPerMm);
    return bytes;
}

// Settings, resolution and format stay fixed, so one encoder can serve many symbols; dpi matters
// for PNG alone.
PrintEncoder::PrintEncoder(const PrintSettings& settings, int dpi, PrintFormat format)
    : m_settings(settings), m_dpi(dpi), m_format(format) {}

// A given line replaces the printed text but not the encoded data, and adds no text to a layout
// that has none.
PrintLayout PrintEncoder::Layout(std::u16string_view data, std::u16string_view line) const {
    const PrintDevice device = m_format == PrintFormat::Png ? RasterDevice(m_dpi) : kVectorDevice;
    PrintLayout layout = LayoutPrintSymbol(data, m_settings, device, QtUpperCaseUnit);
    // The line is centred under the bars whatever its length.
    if (!line.empty() && !layout.text.empty()) layout.text = line;
    return layout;
}

EncodedSymbol PrintEncoder::Encode(std::u16string_view data, std::u16string_view line) const {
    const PrintLayout layout = Layout(data, line);
    if (!layout.ok()) return {{}, ToQString(layout.error)};
    switch (m_format) {
        case PrintFormat::Png:
            // Checked before RasterisePrintLayout allocates the image. The vector formats have no
            // pixels and skip this limit.
            if (TooLarge(layout.labelWidth, layout.labelHeight)) {
                return {{},
                        QStringLiteral("picture too large: %1 x %2 pixels, more than %3 "
                                       "megapixels; use a smaller --module or --dpi")
                            .arg(Number(layout.labelWidth), Number(layout.labelHeight))
                            .arg(kMaxPicturePixels / (1024 * 1024))};
            }
            return {EncodePng(RasterisePrintLayout(layout, m_dpi)), {}};
        case PrintFormat::Svg:
            return {EncodePrintSvg(layout), {}};
        case PrintFormat::Eps:
            return {EncodePrintEps(layout), {}};
        case PrintFormat::Pdf: {
            QByteArray bytes = EncodePrintPdf(layout);
            if (bytes.isEmpty()) return {{}, QStringLiteral("the PDF writer failed")};
            return {bytes, {}};
        }
    }
    return {};
}

}  // namespace tarvelon
