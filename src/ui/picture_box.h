#pragma once

#include <QFrame>
#include <QImage>

#include "canvas/qimage_canvas.h"

namespace tarvelon {

/// The canvas widget Picture1: a sunken frame around a QImageCanvas that it owns. It paints
/// the canvas's persistent image and reports mouse presses in inner canvas pixels.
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

    /// The outer box (border included) in twips, as the window's own geometry counts.
    double TopTwips() const;
    double WidthTwips() const;
    double HeightTwips() const;

  signals:
    /// A mouse button went down at (x, y), in inner canvas pixels: the border lies at
    /// negative values and beyond the inner size.
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, float x, float y);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    void FitToCanvas();

    QImageCanvas m_canvas;
    int m_scaleMode = kScaleModePixels;
};

}  // namespace tarvelon
