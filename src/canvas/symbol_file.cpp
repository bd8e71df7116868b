#include "canvas/symbol_file.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QImageWriter>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "canvas/picture_loader.h"
#include "canvas/qimage_canvas.h"
#include "canvas/qt_text.h"
#include "files/bars_png.h"
#include "canvas/png_writer.h"
#include "render/bar_picture.h"
#include "render/text_face.h"

namespace tarvelon {
namespace {

// The picture keeps one white row under whatever is lowest, as row 0 is white above the bars.
constexpr int kQuietRowsBelow = 1;

// Passes every call on to the canvas it wraps and keeps the lines and printed texts, so that
// the same drawing can be written as vectors or recognised as the renderer's error text.
class RecordingCanvas : public Canvas {
  public:
    struct LineCall {
        std::int32_t x1, y1, x2, y2;
    };
    struct PrintCall {
        std::u16string text;
        double x, y;
    };

    explicit RecordingCanvas(Canvas& inner) : m_inner(inner) {}

    void Cls() override {
        m_inner.Cls();
        m_lines.clear();
        m_prints.clear();
    }
    double CurrentX() const override { return m_inner.CurrentX(); }
    double CurrentY() const override { return m_inner.CurrentY(); }
    void SetCurrentX(double x) override { m_inner.SetCurrentX(x); }
    void SetCurrentY(double y) override { m_inner.SetCurrentY(y); }
    void Print(std::u16string_view text, PrintForm form) override {
        m_prints.push_back({std::u16string(text), CurrentX(), CurrentY()});
        m_inner.Print(text, form);
    }
    void Line(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
              Colour colour) override {
        m_lines.push_back({x1, y1, x2, y2});
        m_inner.Line(x1, y1, x2, y2, colour);
    }
    Colour Point(std::int32_t x, std::int32_t y) const override { return m_inner.Point(x, y); }

    const std::vector<LineCall>& Lines() const { return m_lines; }
    const std::vector<PrintCall>& Prints() const { return m_prints; }

  private:
    Canvas& m_inner;
    std::vector<LineCall> m_lines;
    std::vector<PrintCall> m_prints;
};

// Draws nothing and keeps only the renderer's printed text and whether it drew any bar: the
// renderer checks every character before it draws, so this tells refused data from valid
// data without a canvas of the symbol's size.
class RefusalCanvas : public Canvas {
  public:
    void Cls() override {
        m_printed.clear();
        m_drewBars = false;
    }
    double CurrentX() const override { return m_x; }
    double CurrentY() const override { return m_y; }
    void SetCurrentX(double x) override { m_x = x; }
    void SetCurrentY(double y) override { m_y = y; }
    void Print(std::u16string_view text, PrintForm) override { m_printed += text; }
    void Line(std::int32_t, std::int32_t, std::int32_t, std::int32_t, Colour) override {
        m_drewBars = true;
    }
    Colour Point(std::int32_t, std::int32_t) const override { return kOutside; }

    /// The renderer's error text, or empty when the data drew.
    QString Refusal() const { return m_drewBars ? QString() : ToQString(m_printed); }

  private:
    double m_x = 0, m_y = 0;
    std::u16string m_printed;
    bool m_drewBars = false;
};

QString XmlEscaped(const QString& text) { return text.toHtmlEscaped(); }

QString Number(double value) { return QString::number(value, 'g', 10); }

// The drawing as SVG in canvas pixels: a white background, one rectangle per bar (the
// renderer draws a bar as adjacent one-pixel lines) and each printed text at its pen.
QByteArray EncodeSvg(const RecordingCanvas& drawing, const QImageCanvas& canvas, int scale) {
    const QSize sizePx = canvas.SizePx();
    const QFont font = canvas.Font();
    const QFontMetricsF metrics(font, &canvas.Image());
    const double fontSizePx =
        font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 96.0 / 72.0;

    QString svg;
    svg += QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    svg += QStringLiteral(
               "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%2\" "
               "viewBox=\"0 0 %3 %4\" shape-rendering=\"crispEdges\">\n")
               .arg(sizePx.width() * scale)
               .arg(sizePx.height() * scale)
               .arg(sizePx.width())
               .arg(sizePx.height());
    svg += QStringLiteral("<rect x=\"0\" y=\"0\" width=\"%1\" height=\"%2\" fill=\"#ffffff\"/>\n")
               .arg(sizePx.width())
               .arg(sizePx.height());
    svg += QStringLiteral("<g fill=\"#000000\">\n");
    const auto& lines = drawing.Lines();
    for (std::size_t i = 0; i < lines.size();) {
        const auto& first = lines[i];
        std::size_t j = i + 1;
        while (j < lines.size() && lines[j].x1 == first.x1 + std::int32_t(j - i) &&
               lines[j].x2 == lines[j].x1 && lines[j].y1 == first.y1 && lines[j].y2 == first.y2) {
            ++j;
        }
        // Lines cover rows y1 up to y2 - 1.
        svg += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\"/>\n")
                   .arg(first.x1)
                   .arg(std::min(first.y1, first.y2))
                   .arg(j - i)
                   .arg(std::abs(first.y2 - first.y1));
        i = j;
    }
    svg += QStringLiteral("</g>\n");
    for (const auto& print : drawing.Prints()) {
        if (print.text.empty()) continue;
        // Print puts the text's top-left at the pen; SVG places the baseline.
        svg +=
            QStringLiteral(
                "<text x=\"%1\" y=\"%2\" font-family=\"%3\" font-size=\"%4\" "
                "fill=\"#000000\" xml:space=\"preserve\">%5</text>\n")
                .arg(Number(print.x), Number(print.y + metrics.ascent()), XmlEscaped(font.family()),
                     Number(fontSizePx), XmlEscaped(ToQString(print.text)));
    }
    svg += QStringLiteral("</svg>\n");
    return svg.toUtf8();
}

QByteArray EncodeBmp(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "bmp");
    writer.write(image);
    return bytes;
}

}  // namespace

std::optional<SymbolFormat> SymbolFormatOf(std::optional<FileFormat> format) {
    if (!format || !UseOf(*format).symbol) return std::nullopt;
    switch (*format) {
        case FileFormat::Bmp:
            return SymbolFormat::Bmp;
        case FileFormat::Svg:
            return SymbolFormat::Svg;
        default:
            return SymbolFormat::Png;
    }
}

FileFormat FileFormatOf(SymbolFormat format) {
    switch (format) {
        case SymbolFormat::Bmp:
            return FileFormat::Bmp;
        case SymbolFormat::Svg:
            return FileFormat::Svg;
        case SymbolFormat::Png:
            break;
    }
    return FileFormat::Png;
}

QString FormatExtension(SymbolFormat format) {
    return QString::fromLatin1(FileFormatName(FileFormatOf(format)));
}

SymbolEncoder::SymbolEncoder(const BarOptions& options, int scale, SymbolFormat format)
    : m_options(options), m_scale(scale), m_format(format), m_heightPx(SymbolHeightPx(options)) {}

SymbolEncoder::~SymbolEncoder() = default;

EncodedSymbol SymbolEncoder::Encode(std::u16string_view data) {
    if (data.empty()) return {{}, QStringLiteral("no data to draw")};
    const qint64 widthPx = SymbolWidthPx(qint64(data.size()), m_options);
    const int canvasScale = m_format == SymbolFormat::Svg ? 1 : m_scale;
    const auto tooLarge = [&](qint64 heightPx) {
        const qint64 w = widthPx * canvasScale, h = heightPx * canvasScale;
        return w > kMaxPictureSidePx || h > kMaxPictureSidePx || w * h > kMaxPicturePixels;
    };
    const auto tooLargeError = [&](qint64 heightPx) {
        return EncodedSymbol{{},
                             QStringLiteral("picture too large: %1 x %2 pixels, more than %3 "
                                            "megapixels or %4 pixels a side; use a smaller "
                                            "--scale or less data")
                                 .arg(widthPx * canvasScale)
                                 .arg(heightPx * canvasScale)
                                 .arg(kMaxPicturePixels / (1024 * 1024))
                                 .arg(kMaxPictureSidePx)};
    };
    if (tooLarge(std::max(m_heightPx, SymbolHeightPx(m_options)))) {
        // A refused character is the first thing to tell, whatever the data's length.
        RefusalCanvas check;
        DrawBarcode(check, data, m_options, QtUpperCaseUnit);
        if (QString refusal = check.Refusal(); !refusal.isEmpty()) return {{}, refusal};
        return tooLargeError(m_heightPx);
    }
    // Bars alone are drawn on plain pixels, as draw's quick path without Qt draws them, and so
    // are bars with the line when there is a face to print it in.
    const bool printsText = m_options.HumanReadable || m_options.CheckChar;
    if (m_format == SymbolFormat::Png && (!printsText || m_face)) {
        const std::optional<std::vector<std::uint8_t>> png =
            printsText ? EncodeTextPng(data, m_options, m_scale, QtUpperCaseUnit, *m_face)
                       : EncodeBarsPng(data, m_options.PrintOptimize, m_scale, QtUpperCaseUnit);
        if (png) {
            return {QByteArray(reinterpret_cast<const char*>(png->data()), qsizetype(png->size())),
                    {}};
        }
    }

    // The height that fits the human-readable line is only known once it is printed; it is
    // the same for all data with these options, so at most the first symbol is drawn twice.
    // It is found on the first character alone: data too large to draw with its line is
    // refused then, before the whole is drawn.
    if (!m_heightSettled && data.size() > 1) {
        for (int tries = 0; tries < 4; ++tries) {
            const QSize sizePx(int(SymbolWidthPx(1, m_options)), m_heightPx);
            QImageCanvas probe(sizePx, canvasScale);
            RecordingCanvas drawing(probe);
            DrawBarcode(drawing, data.substr(0, 1), m_options, QtUpperCaseUnit);
            if (drawing.Lines().empty()) break;  // refused: the whole tells why
            const QRectF printed = probe.PrintedBounds();
            const int neededPx = std::max(
                SymbolHeightPx(m_options),
                (printed.isEmpty() ? 0 : int(std::ceil(printed.bottom()))) + kQuietRowsBelow);
            if (neededPx == m_heightPx) break;
            m_heightPx = neededPx;
        }
        if (tooLarge(m_heightPx)) return tooLargeError(m_heightPx);
    }
    for (;;) {
        const QSize sizePx(int(widthPx), m_heightPx);
        if (!m_canvas) {
            m_canvas = std::make_unique<QImageCanvas>(sizePx, canvasScale);
        } else if (m_canvas->SizePx() != sizePx) {
            m_canvas->Resize(sizePx);
        }
        RecordingCanvas drawing(*m_canvas);
        DrawBarcode(drawing, data, m_options, QtUpperCaseUnit);
        if (drawing.Lines().empty()) {
            // Refused data: the renderer printed its error text instead of bars.
            QString text;
            for (const auto& print : drawing.Prints()) text += ToQString(print.text);
            return {{}, text};
        }
        const QRectF printed = m_canvas->PrintedBounds();
        const int neededPx =
            std::max(SymbolHeightPx(m_options),
                     (printed.isEmpty() ? 0 : int(std::ceil(printed.bottom()))) + kQuietRowsBelow);
        if (neededPx != m_heightPx) {
            m_heightPx = neededPx;
            if (tooLarge(m_heightPx)) return tooLargeError(m_heightPx);
            continue;
        }
        m_heightSettled = true;
        if (m_format == SymbolFormat::Svg) return {EncodeSvg(drawing, *m_canvas, m_scale), {}};
        if (m_format == SymbolFormat::Png) return {EncodePng(m_canvas->Image()), {}};
        return {EncodeBmp(m_canvas->Image()), {}};
    }
}

}  // namespace tarvelon
