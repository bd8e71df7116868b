/*
 * Measures drawings and adjusts printed text in front of the painted canvas. ExtentCanvas moves a
 * pen as printing would, but only records the furthest right and bottom edges, so a drawing can be
 * laid out once to learn its size. WholeGlyphCanvas passes calls on to a QImageCanvas and shifts
 * text down when its ink would cross the top edge. Both take font metrics for a 96 dpi device, not
 * for the screen.
 */
#include "ui/drawing_canvas.h"

#include <algorithm>
#include <cmath>

#include "canvas/qimage_canvas.h"
#include "canvas/qt_text.h"

namespace tarvelon {
namespace {

QImage DeviceAt96Dpi() {
    QImage device(1, 1, QImage::Format_RGB32);
    device.setDotsPerMeterX(kDotsPerMeterAt96Dpi);
    device.setDotsPerMeterY(kDotsPerMeterAt96Dpi);
    return device;
}

}  // namespace

ExtentCanvas::ExtentCanvas(const QFont& font)
    : m_device(DeviceAt96Dpi()), m_font(font), m_metrics(font, &m_device) {}

void ExtentCanvas::Cls() {
    m_x = 0;
    m_y = 0;
    m_extent = QSizeF();
}

void ExtentCanvas::Reach(double right, double bottom) {
    m_extent = QSizeF(std::max(m_extent.width(), right), std::max(m_extent.height(), bottom));
}

void ExtentCanvas::Print(std::u16string_view text, PrintForm form) {
    const double heightPx = m_metrics.height();
    double widthPx = 0;
    if (!text.empty()) {
        // Past the limit the text counts as limit pixels wide without being shaped: with a limit
        // of 1000 and the pen at 1200 the reach becomes 2200, which is over the limit either way.
        widthPx = m_x < m_limitPx ? m_metrics.horizontalAdvance(ToQString(text)) : m_limitPx;
        Reach(m_x + widthPx, m_y + heightPx);
    }
    if (form == PrintForm::StayOnLine) {
        m_x += widthPx;
    } else {
        m_x = 0;
        m_y += heightPx;
    }
}

void ExtentCanvas::Line(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                        Colour) {
    // The end point itself is not painted: a vertical line covers rows y1 to y2 - 1.
    Reach(double(std::max(x1, x2)) + 1, double(std::max(y1, y2)));
}

void WholeGlyphCanvas::Cls() { m_canvas.Cls(); }
double WholeGlyphCanvas::CurrentX() const { return m_canvas.CurrentX(); }
double WholeGlyphCanvas::CurrentY() const { return m_canvas.CurrentY(); }
void WholeGlyphCanvas::SetCurrentX(double x) { m_canvas.SetCurrentX(x); }
void WholeGlyphCanvas::SetCurrentY(double y) { m_canvas.SetCurrentY(y); }
void WholeGlyphCanvas::Line(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                            Colour colour) {
    m_canvas.Line(x1, y1, x2, y2, colour);
}
Colour WholeGlyphCanvas::Point(std::int32_t x, std::int32_t y) const {
    return m_canvas.Point(x, y);
}

int WholeGlyphCanvas::DropToShowWhole(const QFont& font, std::u16string_view text, double y) {
    const QImage device = DeviceAt96Dpi();
    const QFontMetricsF metrics(font, &device);
    // Only text near the top edge can reach above it; the rest is not shaped.
    if (text.empty() || y >= metrics.height()) return 0;
    const QRectF ink = metrics.tightBoundingRect(ToQString(text));
    // The tight rectangle is measured from the baseline, so ink above it has a negative top. With
    // y 0, ascent 12 and top -14.5 the ink starts at -2.5, and the drop is 3.
    const double inkTop = y + metrics.ascent() + ink.top();
    return inkTop >= 0 ? 0 : int(std::ceil(-inkTop));
}

void WholeGlyphCanvas::Print(std::u16string_view text, PrintForm form) {
    const int drop = DropToShowWhole(m_canvas.Font(), text, m_canvas.CurrentY());
    m_canvas.SetCurrentY(m_canvas.CurrentY() + drop);
    m_canvas.Print(text, form);
    // The pen goes on as if the text had been printed where it was asked for.
    m_canvas.SetCurrentY(m_canvas.CurrentY() - drop);
}

}  // namespace tarvelon
