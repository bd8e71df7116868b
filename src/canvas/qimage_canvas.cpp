#include "canvas/qimage_canvas.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <array>
#include <cassert>
#include <cstdlib>

#include "canvas/qt_text.h"

namespace tarvelon {
namespace {

// Few enough glyphs that their outline fills in one band of rows.
constexpr qsizetype kGlyphsPerPiece = 4;

}  // namespace

QImage OpaqueOverWhite(const QImage& picture) {
    if (!picture.hasAlphaChannel()) return picture.convertToFormat(QImage::Format_RGB32);
    QImage opaque(picture.size(), QImage::Format_RGB32);
    opaque.fill(Qt::white);
    QPainter painter(&opaque);
    painter.drawImage(0, 0, picture);
    return opaque;
}

QRgb ToQRgb(Colour colour) {
    const auto c = static_cast<std::uint32_t>(colour);
    return qRgb(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

Colour FromQRgb(QRgb rgb) {
    return static_cast<Colour>(std::uint32_t(qRed(rgb)) | (std::uint32_t(qGreen(rgb)) << 8) |
                               (std::uint32_t(qBlue(rgb)) << 16));
}

QImageCanvas::QImageCanvas(QSize sizePx, int scale) : m_sizePx(sizePx), m_scale(scale) {
    assert(scale >= 1);
    Cls();
}

QFont QImageCanvas::Font() const { return QGuiApplication::font(); }

void QImageCanvas::Cls() {
    m_x = 0;
    m_y = 0;
    m_printedBounds = QRectF();
    // A picture that fills the canvas pixel for pixel is the background as it is: shared,
    // not painted into a second full copy, until something is drawn over it. A read of a
    // large picture then holds its pixels once.
    if (m_scale == 1 && !m_picture.isNull() && m_picture.size() == m_sizePx) {
        m_image = m_picture;
        m_sharesPicture = true;
        return;
    }
    if (m_sharesPicture) {
        m_image = QImage();
        m_sharesPicture = false;
    }
    const QSize imageSize = m_sizePx * m_scale;
    if (m_image.size() != imageSize) {
        m_image = QImage(imageSize, QImage::Format_RGB32);
        // Text in points renders at the screen's size, times the scale.
        m_image.setDotsPerMeterX(kDotsPerMeterAt96Dpi * m_scale);
        m_image.setDotsPerMeterY(kDotsPerMeterAt96Dpi * m_scale);
    }
    m_image.fill(Qt::white);
    if (!m_picture.isNull()) {
        QPainter painter(&m_image);
        painter.drawImage(QRect(QPoint(0, 0), m_picture.size() * m_scale), m_picture);
    }
}

void QImageCanvas::PrepareToDraw() {
    if (!m_sharesPicture) return;
    m_sharesPicture = false;
    // Now the canvas's own copy, at the resolution that text is sized by.
    m_image.setDotsPerMeterX(kDotsPerMeterAt96Dpi);
    m_image.setDotsPerMeterY(kDotsPerMeterAt96Dpi);
    m_image.detach();
}

void QImageCanvas::SetPicture(const QImage& picture) {
    m_picture = OpaqueOverWhite(picture);
    m_sizePx = m_picture.size();
    Cls();
}

void QImageCanvas::Resize(QSize sizePx) {
    m_sizePx = sizePx;
    Cls();
}

void QImageCanvas::Print(std::u16string_view text, PrintForm form) {
    PrepareToDraw();
    const QFont font = Font();
    const QFontMetricsF metrics(font, &m_image);
    const double heightPx = metrics.height() / m_scale;
    // Text that starts right of or below the image cannot show. It is neither painted nor
    // shaped (for a very long line, shaping alone is costly). The pen
    // still moves on by the sum of the characters' own advances.
    const bool visible = m_x < m_sizePx.width() && m_y < m_sizePx.height();
    double widthPx = 0;
    if (visible && !text.empty()) {
        const QString qtext = ToQString(text);
        widthPx = metrics.horizontalAdvance(qtext) / m_scale;
        QPainter painter(&m_image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        const QPointF baseline(m_x * m_scale, m_y * m_scale + metrics.ascent());
        if (m_scale == 1)
            painter.drawText(baseline, qtext);
        else
            DrawInPieces(painter, qtext, font, baseline);
        m_printedBounds =
            m_printedBounds.united(QRectF(QPointF(m_x, m_y), QSizeF(widthPx, heightPx)));
    } else if (form == PrintForm::StayOnLine) {
        std::array<double, 128> asciiAdvance;
        asciiAdvance.fill(-1);
        double sum = 0;
        for (char16_t c : text) {
            if (c >= asciiAdvance.size()) {
                sum += metrics.horizontalAdvance(QChar(c));
                continue;
            }
            if (asciiAdvance[c] < 0) asciiAdvance[c] = metrics.horizontalAdvance(QChar(c));
            sum += asciiAdvance[c];
        }
        widthPx = sum / m_scale;
    }
    if (form == PrintForm::StayOnLine) {
        m_x += widthPx;
    } else {
        m_x = 0;
        m_y += heightPx;
    }
}

void QImageCanvas::DrawInPieces(QPainter& painter, const QString& text, const QFont& font,
                                QPointF baseline) {
    // Glyphs too large for Qt's glyph cache are filled as one outline per call, and the
    // rasteriser goes over the whole outline once per band of rows, with more bands the
    // wider the outline: a long line at --scale 10 cost time quadratic in its length. So the
    // line is shaped once, as drawText would shape it, and its glyphs are filled a few at
    // a time at the places the whole line gives them; the pixels are the same.
    QTextLayout layout(text, font, &m_image);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    // The layout puts glyphs' baselines at the line's ascent, which a fallback font (for
    // Chinese, say) may make taller than the font's own.
    const QPointF origin(baseline.x(), baseline.y() - line.ascent());
    for (const QGlyphRun& run : layout.glyphRuns()) {
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype first = 0; first < glyphs.size(); first += kGlyphsPerPiece) {
            QGlyphRun piece = run;
            piece.setGlyphIndexes(glyphs.mid(first, kGlyphsPerPiece));
            piece.setPositions(positions.mid(first, kGlyphsPerPiece));
            painter.drawGlyphRun(origin, piece);
        }
    }
}

void QImageCanvas::FillCell(std::int32_t x, std::int32_t y, QRgb rgb) {
    if (x < 0 || y < 0 || x >= m_sizePx.width() || y >= m_sizePx.height()) return;
    PrepareToDraw();
    for (int dy = 0; dy < m_scale; ++dy) {
        auto* row = reinterpret_cast<QRgb*>(m_image.scanLine(y * m_scale + dy));
        std::fill_n(row + std::size_t(x) * m_scale, m_scale, rgb);
    }
}

void QImageCanvas::Line(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                        Colour colour) {
    const QRgb rgb = ToQRgb(colour);
    if (x1 == x2) {
        // The renderer's only case: a vertical line covers rows y1 up to but excluding y2
        // (or, drawn upwards, y1 down to but excluding y2). Clipped first, so that a long
        // line costs nothing off the canvas, then filled straight into the image.
        if (x1 < 0 || x1 >= m_sizePx.width()) return;
        std::int64_t top = y2 >= y1 ? std::int64_t{y1} : std::int64_t{y2} + 1;
        std::int64_t bottom = y2 >= y1 ? std::int64_t{y2} : std::int64_t{y1} + 1;  // excluded
        top = std::max<std::int64_t>(top, 0);
        bottom = std::min<std::int64_t>(bottom, m_sizePx.height());
        if (top >= bottom) return;
        PrepareToDraw();
        const qsizetype stride = m_image.bytesPerLine() / qsizetype(sizeof(QRgb));
        QRgb* pixel = reinterpret_cast<QRgb*>(m_image.bits()) + top * m_scale * stride +
                      std::int64_t{x1} * m_scale;
        if (m_scale == 1) {
            // A bar is drawn as lines one column wide: one store a row, not a fill of one.
            for (std::int64_t row = top; row < bottom; ++row, pixel += stride) *pixel = rgb;
            return;
        }
        for (std::int64_t row = top * m_scale; row < bottom * m_scale; ++row, pixel += stride) {
            std::fill_n(pixel, m_scale, rgb);
        }
        return;
    }
    // Bresenham, end point excluded.
    std::int64_t x = x1, y = y1;
    const std::int64_t dx = std::llabs(std::int64_t{x2} - x1),
                       dy = -std::llabs(std::int64_t{y2} - y1);
    const int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
    std::int64_t err = dx + dy;
    while (x != x2 || y != y2) {
        FillCell(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), rgb);
        const std::int64_t e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

Colour QImageCanvas::Point(std::int32_t x, std::int32_t y) const {
    if (x < 0 || y < 0 || x >= m_sizePx.width() || y >= m_sizePx.height()) return kOutside;
    return FromQRgb(m_image.pixel(x * m_scale, y * m_scale));
}

}  // namespace tarvelon
