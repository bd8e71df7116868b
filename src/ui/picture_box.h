#pragma once

#include <QFrame>
#include <QImage>
#include <QPointF>
#include <QRegion>
#include <array>
#include <vector>

#include "canvas/qimage_canvas.h"

class QScrollBar;

namespace tarvelon {

/// The four corners of a symbol found on the canvas, in canvas pixels ((0, 0) is the top-left
/// corner of the top-left pixel), in drawing order.
using Outline = std::array<QPointF, 4>;

/// The canvas widget Picture1: a sunken frame around a QImageCanvas that it owns. It paints
/// the canvas's persistent image, at 100 % one canvas pixel per logical pixel and sharp at
/// any device pixel ratio, with outlines over it, and reports mouse presses in inner canvas
/// pixels. The box sizes itself to the image (times the zoom) plus its border, up to the
/// largest box it is allowed; beyond that scroll bars show the rest.
class PictureBox : public QFrame {
    Q_OBJECT

  public:
    /// Inner coordinates in pixels, the only unit the canvas has.
    static constexpr int kScaleModePixels = 3;
    /// The zoom steps of ZoomIn and ZoomOut, as factors of one canvas pixel per logical pixel.
    static const std::vector<double> kZoomSteps;

    explicit PictureBox(QWidget* parent = nullptr);

    /// The drawing surface that the renderer draws on and the reader reads.
    QImageCanvas& Surface() { return m_canvas; }
    const QImageCanvas& Surface() const { return m_canvas; }

    /// Makes picture the canvas's background, discarding the drawing, and resizes the widget
    /// to the picture plus its border with its top-left corner fixed.
    void SetPicture(const QImage& picture);
    /// True while a picture is the canvas's background.
    bool HasPicture() const { return !m_canvas.Picture().isNull(); }
    /// Drops the picture and gives the blank canvas sizePx, zoom 100 %; the widget follows.
    void SetBlankCanvas(QSize sizePx);
    /// The persistent image: white background, picture and drawings, one pixel per pixel.
    const QImage& Image() const { return m_canvas.Image(); }

    int ScaleMode() const { return m_scaleMode; }
    /// Precondition: mode is kScaleModePixels.
    void SetScaleMode(int mode);

    /// Outlines painted over the image, never into it; SetPicture removes them.
    const std::vector<Outline>& Outlines() const { return m_outlines; }
    void SetOutlines(std::vector<Outline> outlines);

    /// The largest outer box (border and scroll bars included) the widget may take, in
    /// logical pixels; an invalid size sets no limit.
    void SetMaxOuterSize(QSize size);
    /// Logical pixels per canvas pixel; 1 at the start and after every new picture.
    double Zoom() const { return m_zoom; }
    /// Sets the zoom (clamped to the steps' range) keeping the canvas pixel under
    /// anchor (a position in the widget's own coordinates) in place; the widget resizes.
    void SetZoom(double zoom, QPointF anchor);
    void SetZoom(double zoom);
    void ZoomIn();
    void ZoomOut();
    /// The zoom at which the whole image fits the largest box, never above 1.
    double FitZoom() const;
    /// The first visible canvas position (scroll bars' values), in zoomed logical pixels.
    QPoint ScrollPos() const;
    void ScrollTo(QPoint pos);
    /// Where the canvas's image is shown: the inner area without the scroll bars.
    QRect ViewRect() const;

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
    /// The zoom changed; the widget's outer box was boxBefore and has its new size now.
    void ZoomChanged(QSize boxBefore);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void FitToCanvas();
    void LayoutScrollBars();
    QSize ZoomedSize() const;
    int BarExtent() const;
    // The next step above (in) or below the zoom; the zoom itself at either end.
    double NextZoom(bool in) const;
    // Where canvas point p is painted, in the widget's coordinates.
    QPointF ToWidget(QPointF p) const;
    QRegion OutlineArea() const;

    QImageCanvas m_canvas;
    std::vector<Outline> m_outlines;
    int m_scaleMode = kScaleModePixels;
    double m_zoom = 1;
    QSize m_maxOuterSize;
    QScrollBar* m_hBar = nullptr;
    QScrollBar* m_vBar = nullptr;
};

}  // namespace tarvelon
