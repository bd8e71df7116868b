#pragma once

#include <QFrame>
#include <QImage>
#include <QPointF>
#include <QRegion>
#include <array>
#include <vector>

#include "canvas/qimage_canvas.h"

namespace tarvelon {

/// The four corners of a symbol found on the canvas, in canvas pixels ((0, 0) is the top-left
/// corner of the top-left pixel), in drawing order.
using Outline = std::array<QPointF, 4>;

/// The canvas widget Picture1: a sunken frame around a QImageCanvas that it owns. It paints
/// the canvas's persistent image, one canvas pixel per logical pixel and sharp at any device
/// pixel ratio, with outlines over it, and reports mouse presses in inner canvas pixels.
class PictureBox : public QFrame {
    Q_OBJECT

  public:
    /// Inner coordinates in pixels, the only unit the canvas has.
    static constexpr int kScaleModePixels = 3;

    explicit PictureBox(QWidget* parent = nullptr);

    /// The drawing surface that the renderer draws on and the reader reads.
    QImageCanvas& Surface() { return m_canvas; }
    const QImageCanvas& Surface() const { return m_canvas; }

    /// Makes picture the canvas's background, discarding the drawing, and resizes the widget
    /// to the picture plus its border with its top-left corner fixed.
    void SetPicture(const QImage& picture);
    /// The persistent image: white background, picture and drawings, one pixel per pixel.
    const QImage& Image() const { return m_canvas.Image(); }

    int ScaleMode() const { return m_scaleMode; }
    /// Precondition: mode is kScaleModePixels.
    void SetScaleMode(int mode);

    /// Outlines painted over the image, never into it; SetPicture removes them.
    const std::vector<Outline>& Outlines() const { return m_outlines; }
    void SetOutlines(std::vector<Outline> outlines);

    /// The canvas pixel painted under windowPos, a position in the top-level window's logical
    /// pixels; whole numbers, negative or beyond the inner size over the border.
    QPointF PixelAt(QPointF windowPos) const;

    /// The outer box (border included) in twips, as the window's own geometry counts.
    double TopTwips() const;
    double WidthTwips() const;
    double HeightTwips() const;

  signals:
    /// A mouse button went down over the canvas pixel (x, y), whole numbers in inner canvas
    /// pixels: the border lies at negative values and beyond the inner size.
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, float x, float y);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    void FitToCanvas();
    QRegion OutlineArea() const;

    QImageCanvas m_canvas;
    std::vector<Outline> m_outlines;
    int m_scaleMode = kScaleModePixels;
};

}  // namespace tarvelon
