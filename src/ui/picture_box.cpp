#include "ui/picture_box.h"

#include <QLineF>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QRegion>
#include <algorithm>
#include <cassert>
#include <cmath>

#include "ui/units.h"

namespace tarvelon {

PictureBox::PictureBox(QWidget* parent) : QFrame(parent) {
    // The classic two-pixel sunken panel: a 409 x 67 box around the 405 x 63 design canvas.
    setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    setFocusPolicy(Qt::StrongFocus);
    // The image covers the whole inner area, so Qt need not erase it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    FitToCanvas();
}

void PictureBox::SetPicture(const QImage& picture) {
    m_canvas.SetPicture(picture);
    m_outlines.clear();
    FitToCanvas();
    update();
}

QRegion PictureBox::OutlineArea() const {
    // Each edge in short pieces, each piece's box widened by the pen and its anti-aliased
    // fringe: a long slanted edge then covers a strip along itself, not its whole box.
    constexpr double kPieceLengthPx = 32;
    constexpr int kPenReachPx = 3;
    const QPointF inner = contentsRect().topLeft();
    QRegion area;
    for (const Outline& outline : m_outlines) {
        for (std::size_t i = 0; i < outline.size(); ++i) {
            const QPointF from = outline[i] + inner, to = outline[(i + 1) % outline.size()] + inner;
            const int pieces =
                std::max(1, int(std::ceil(QLineF(from, to).length() / kPieceLengthPx)));
            for (int k = 0; k < pieces; ++k) {
                const QPointF a = from + (to - from) * (double(k) / pieces);
                const QPointF b = from + (to - from) * (double(k + 1) / pieces);
                area += QRectF(a, b).normalized().toAlignedRect().adjusted(
                    -kPenReachPx, -kPenReachPx, kPenReachPx, kPenReachPx);
            }
        }
    }
    return area;
}

void PictureBox::SetOutlines(std::vector<Outline> outlines) {
    if (outlines.empty() && m_outlines.empty()) return;
    // Only where outlines go or come is repainted: a 12-megapixel canvas takes tens of
    // milliseconds to paint whole.
    QRegion changed = OutlineArea();
    m_outlines = std::move(outlines);
    changed += OutlineArea();
    update(changed);
}

void PictureBox::SetScaleMode(int mode) {
    assert(mode == kScaleModePixels);
    m_scaleMode = mode;
}

double PictureBox::TopTwips() const { return PxToTwips(y()); }
double PictureBox::WidthTwips() const { return PxToTwips(width()); }
double PictureBox::HeightTwips() const { return PxToTwips(height()); }

void PictureBox::FitToCanvas() {
    const int border = 2 * frameWidth();
    resize(m_canvas.SizePx() + QSize(border, border));
}

void PictureBox::paintEvent(QPaintEvent* event) {
    {
        QPainter painter(this);
        // At a device pixel ratio above 1 each canvas pixel covers several device pixels:
        // nearest neighbour keeps bars black and spaces white, where smoothing would blur
        // their edges into grey.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(contentsRect().topLeft(), m_canvas.Image());
        if (!m_outlines.empty()) {
            painter.setClipRect(contentsRect());
            painter.translate(contentsRect().topLeft());
            painter.setRenderHint(QPainter::Antialiasing, true);
            QPen pen(QColor(0, 160, 255), 2);
            pen.setCosmetic(true);
            pen.setCapStyle(Qt::SquareCap);  // closes the corners between the lines
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            // Four lines, not a polygon: Qt's anti-aliased polygon outline costs time in
            // proportion to the area it encloses, some 150 ms on a 12-megapixel photo.
            for (const Outline& outline : m_outlines) {
                for (std::size_t i = 0; i < outline.size(); ++i) {
                    painter.drawLine(QLineF(outline[i], outline[(i + 1) % outline.size()]));
                }
            }
        }
    }
    QFrame::paintEvent(event);
}

QPointF PictureBox::PixelAt(QPointF windowPos) const {
    // The pointer rests on one device pixel, and the painter filled that pixel from the
    // canvas pixel under its centre (nearest neighbour, a centre on an edge taking the pixel
    // before it). At a device pixel ratio of 1.25 a canvas pixel covers one or two device
    // pixels, so rounding the logical position instead would often be one pixel off.
    const qreal ratio = devicePixelRatioF();
    const QPointF origin = mapTo(window(), QPointF(contentsRect().topLeft()));
    auto pixel = [ratio](qreal logical, qreal originLogical) {
        // The small allowance absorbs the rounding of device / ratio * ratio.
        const qreal device = std::floor(logical * ratio + 1e-3);
        return std::ceil((device + 0.5) / ratio - originLogical) - 1;
    };
    return QPointF(pixel(windowPos.x(), origin.x()), pixel(windowPos.y(), origin.y()));
}

void PictureBox::mousePressEvent(QMouseEvent* event) {
    // Not scenePosition(): an event made for the widget alone carries its local position there.
    const QPointF pixel = PixelAt(mapTo(window(), event->position()));
    emit MouseDown(event->button(), event->modifiers(), float(pixel.x()), float(pixel.y()));
    event->accept();
}

}  // namespace tarvelon
