#include "faces/face_capture.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cmath>

#include "render/canvas.h"

namespace tarvelon {
namespace {

// Qt's raster engine draws glyphs from its glyph cache below this many pixels and fills
// their outlines as paths at and above it.
constexpr double kLargestCachedGlyphPx = 64;

// A metric in 1/64 pixel, when it lies on that grid.
std::optional<std::int32_t> On64thGrid(qreal value) {
    const qreal scaled = value * 64;
    const qreal rounded = std::round(scaled);
    if (std::abs(scaled - rounded) > 1e-6 || std::abs(rounded) > (1 << 24)) return std::nullopt;
    return std::int32_t(rounded);
}

// The glyph of c drawn alone with its pen phase quarters right of a whole pixel: the box
// of the pixels it darkens, as coverage. nullopt for a pixel that is not grey.
std::optional<GlyphImage> CaptureGlyph(const QFont& font, QImage& image, int marginPx,
                                       int baselineRow, char16_t c, int phase) {
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QPointF(marginPx + phase / double(kGlyphPhases), baselineRow),
                         QString(QChar(c)));
    }
    int left = image.width(), right = -1, top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = row[x];
            if (qRed(pixel) != qGreen(pixel) || qRed(pixel) != qBlue(pixel)) return std::nullopt;
            if (qRed(pixel) == 255) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    GlyphImage glyph;
    if (right < 0) return glyph;  // blank, as a space is
    // A glyph that touches the edge may be cut off.
    if (left == 0 || top == 0 || right == image.width() - 1 || bottom == image.height() - 1)
        return std::nullopt;
    glyph.left = left - marginPx;
    glyph.top = top - baselineRow;
    glyph.width = right - left + 1;
    glyph.height = bottom - top + 1;
    glyph.coverage.reserve(std::size_t(glyph.width) * std::size_t(glyph.height));
    for (int y = top; y <= bottom; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = left; x <= right; ++x)
            glyph.coverage.push_back(std::uint8_t(255 - qRed(row[x])));
    }
    return glyph;
}

}  // namespace

std::optional<TextFace> CaptureTextFace(int scale, std::u16string_view characters) {
    if (scale < 1 || characters.empty()) return std::nullopt;
    // The canvas's own font and resolution: text in points at the screen's size, times the
    // scale.
    const QFont font = QGuiApplication::font();
    const int dotsPerMeter = kDotsPerMeterAt96Dpi * scale;
    QImage probe(1, 1, QImage::Format_RGB32);
    probe.setDotsPerMeterX(dotsPerMeter);
    probe.setDotsPerMeterY(dotsPerMeter);
    const QFontMetricsF metrics(font, &probe);
    const qreal pixelSize =
        font.pixelSize() > 0 ? font.pixelSize() * scale : font.pointSizeF() * 96.0 * scale / 72.0;
    if (!(pixelSize > 0) || pixelSize >= kLargestCachedGlyphPx) return std::nullopt;

    TextFace face;
    const auto ascent = On64thGrid(metrics.ascent()), descent = On64thGrid(metrics.descent());
    if (!ascent || !descent) return std::nullopt;
    face.ascent64 = *ascent;
    face.descent64 = *descent;
    face.characters = std::u16string(characters);
    const std::size_t n = characters.size();
    for (const char16_t c : characters) {
        const auto advance = On64thGrid(metrics.horizontalAdvance(QString(QChar(c))));
        if (!advance) return std::nullopt;
        face.advances64.push_back(*advance);
    }
    face.kerning64.reserve(n * n);
    for (std::size_t first = 0; first < n; ++first) {
        for (std::size_t second = 0; second < n; ++second) {
            const QString pair = QString(QChar(characters[first])) + QChar(characters[second]);
            const auto advance = On64thGrid(metrics.horizontalAdvance(pair));
            if (!advance) return std::nullopt;
            face.kerning64.push_back(*advance - face.advances64[first] - face.advances64[second]);
        }
    }
    // Room for any glyph of the font around the pen: the widest reach left and right of it
    // and above and below the baseline is well within a few em.
    const int em = int(std::ceil(pixelSize));
    const int marginPx = 2 * em, baselineRow = 2 * em;
    QImage image(5 * em, 4 * em, QImage::Format_RGB32);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    face.glyphs.reserve(n * kGlyphPhases);
    for (const char16_t c : characters) {
        for (int phase = 0; phase < kGlyphPhases; ++phase) {
            std::optional<GlyphImage> glyph =
                CaptureGlyph(font, image, marginPx, baselineRow, c, phase);
            if (!glyph) return std::nullopt;
            face.glyphs.push_back(std::move(*glyph));
        }
    }
    return face;
}

}  // namespace tarvelon
