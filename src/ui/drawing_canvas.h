#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QSizeF>

#include "render/canvas.h"

namespace tarvelon {

class QImageCanvas;

/// A canvas that paints nothing and measures what is drawn on it: the columns its lines
/// reach and the box its text covers, as QImageCanvas would print it in font. Drawing on
/// it first tells how large a canvas the whole drawing needs.
class ExtentCanvas : public Canvas {
  public:
    explicit ExtentCanvas(const QFont& font);

    void Cls() override;
    double CurrentX() const override { return m_x; }
    double CurrentY() const override { return m_y; }
    void SetCurrentX(double x) override { m_x = x; }
    void SetCurrentY(double y) override { m_y = y; }
    void Print(std::u16string_view text, PrintForm form) override;
    void Line(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
              Colour colour) override;
    Colour Point(std::int32_t, std::int32_t) const override { return kWhite; }

    /// From the top-left corner (0, 0) to the right and bottom edge of everything drawn
    /// since the last Cls, in canvas pixels; text counts with its advance and line height.
    QSizeF ExtentPx() const { return m_extent; }
    /// Text is measured only while it starts left of this column; anything further right
    /// counts as reaching it. Long lines far beyond any canvas then cost no shaping.
    void SetMeasureLimit(double columnPx) { m_limitPx = columnPx; }

  private:
    void Reach(double right, double bottom);

    QImage m_device;  // 96 dots per inch, as the canvas's own image
    QFont m_font;
    QFontMetricsF m_metrics;
    double m_x = 0;
    double m_y = 0;
    double m_limitPx = 1e18;
    QSizeF m_extent;
};

/// A QImageCanvas whose printed text always shows its full height: text whose glyphs would
/// reach above the canvas's top edge (an accent over a capital, a tall glyph of another
/// script) is moved down just far enough; text that fits is printed where the pen is.
class WholeGlyphCanvas : public Canvas {
  public:
    explicit WholeGlyphCanvas(QImageCanvas& canvas) : m_canvas(canvas) {}

    void Cls() override;
    double CurrentX() const override;
    double CurrentY() const override;
    void SetCurrentX(double x) override;
    void SetCurrentY(double y) override;
    void Print(std::u16string_view text, PrintForm form) override;
    void Line(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
              Colour colour) override;
    Colour Point(std::int32_t x, std::int32_t y) const override;

    /// How far text printed with its top-left at row y would have to move down for all of
    /// its ink to lie on the canvas: 0 when it fits, else whole pixels.
    static int DropToShowWhole(const QFont& font, std::u16string_view text, double y);

  private:
    QImageCanvas& m_canvas;
};

}  // namespace tarvelon
