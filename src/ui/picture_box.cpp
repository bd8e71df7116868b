#include "ui/picture_box.h"

#include <QCoreApplication>
#include <QLineF>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QRegion>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>
#include <algorithm>
#include <cassert>
#include <climits>
#include <cmath>

#include "ui/units.h"

namespace tarvelon {

const std::vector<double> PictureBox::kZoomSteps = {
    1.0 / 16, 1.0 / 8, 1.0 / 6, 1.0 / 4, 1.0 / 3, 1.0 / 2, 2.0 / 3, 1,
    3.0 / 2,  2,       3,       4,       6,       8,       12,      16};

PictureBox::PictureBox(QWidget* parent) : QFrame(parent) {
    // The classic two-pixel sunken panel: a 409 x 67 box around the 405 x 63 design canvas.
    setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    setFocusPolicy(Qt::StrongFocus);
    // The image covers the whole inner area, so Qt need not erase it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_hBar = new QScrollBar(Qt::Horizontal, this);
    m_vBar = new QScrollBar(Qt::Vertical, this);
    m_hBar->setAccessibleName(QCoreApplication::translate("window", "画布水平滚动条"));
    m_hBar->setAccessibleDescription(
        QCoreApplication::translate("window", "左右移动放大的或很大的图片"));
    m_vBar->setAccessibleName(QCoreApplication::translate("window", "画布垂直滚动条"));
    m_vBar->setAccessibleDescription(
        QCoreApplication::translate("window", "上下移动放大的或很大的图片"));
    for (QScrollBar* bar : {m_hBar, m_vBar}) {
        bar->hide();
        bar->setFocusPolicy(Qt::NoFocus);
        connect(bar, &QScrollBar::valueChanged, this, [this] { update(); });
    }
    FitToCanvas();
}

void PictureBox::SetPicture(const QImage& picture) {
    m_canvas.SetPicture(picture);
    m_outlines.clear();
    m_zoom = 1;
    m_hBar->setValue(0);
    m_vBar->setValue(0);
    FitToCanvas();
    update();
}

void PictureBox::SetBlankCanvas(QSize sizePx) {
    if (HasPicture()) {
        // A null picture leaves the canvas 0 x 0 and pictureless; Resize then gives the size.
        m_canvas.SetPicture(QImage());
        m_outlines.clear();
        m_zoom = 1;
    }
    if (m_canvas.SizePx() != sizePx) m_canvas.Resize(sizePx);
    FitToCanvas();
    update();
}

int PictureBox::BarExtent() const {
    return style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
}

QSize PictureBox::ZoomedSize() const {
    const QSize size = m_canvas.SizePx();
    return QSize(int(std::ceil(size.width() * m_zoom - 1e-9)),
                 int(std::ceil(size.height() * m_zoom - 1e-9)));
}

QRect PictureBox::ViewRect() const {
    QRect view = contentsRect();
    const int bar = BarExtent();
    if (!m_vBar->isHidden()) view.setRight(view.right() - bar);
    if (!m_hBar->isHidden()) view.setBottom(view.bottom() - bar);
    return view;
}

QPoint PictureBox::ScrollPos() const { return QPoint(m_hBar->value(), m_vBar->value()); }

void PictureBox::ScrollTo(QPoint pos) {
    m_hBar->setValue(pos.x());
    m_vBar->setValue(pos.y());
}

QPointF PictureBox::ToWidget(QPointF p) const {
    return p * m_zoom + QPointF(ViewRect().topLeft()) - QPointF(ScrollPos());
}

void PictureBox::SetMaxOuterSize(QSize size) {
    if (size == m_maxOuterSize) return;
    m_maxOuterSize = size;
    FitToCanvas();
}

void PictureBox::FitToCanvas() {
    const int border = 2 * frameWidth();
    const int bar = BarExtent();
    const QSize content = ZoomedSize();
    const QSize max = m_maxOuterSize.isValid() ? m_maxOuterSize : QSize(INT_MAX / 2, INT_MAX / 2);
    // A scroll bar takes room from the other direction, which may then need its own bar.
    bool needH = false, needV = false;
    QSize outer;
    for (int pass = 0; pass < 3; ++pass) {
        outer = QSize(std::min(content.width() + border + (needV ? bar : 0), max.width()),
                      std::min(content.height() + border + (needH ? bar : 0), max.height()));
        needH = content.width() > outer.width() - border - (needV ? bar : 0);
        needV = content.height() > outer.height() - border - (needH ? bar : 0);
    }
    m_hBar->setVisible(needH);
    m_vBar->setVisible(needV);
    resize(outer);
    LayoutScrollBars();
}

void PictureBox::LayoutScrollBars() {
    const QRect inner = contentsRect();
    const QRect view = ViewRect();
    const QSize content = ZoomedSize();
    // Hidden bars keep their places: only what is shown is laid out.
    if (!m_hBar->isHidden())
        m_hBar->setGeometry(inner.left(), view.bottom() + 1, view.width(),
                            inner.bottom() - view.bottom());
    if (!m_vBar->isHidden())
        m_vBar->setGeometry(view.right() + 1, inner.top(), inner.right() - view.right(),
                            view.height());
    m_hBar->setRange(0, std::max(0, content.width() - view.width()));
    m_hBar->setPageStep(std::max(1, view.width()));
    m_hBar->setSingleStep(std::max(1, view.width() / 10));
    m_vBar->setRange(0, std::max(0, content.height() - view.height()));
    m_vBar->setPageStep(std::max(1, view.height()));
    m_vBar->setSingleStep(std::max(1, view.height() / 10));
}

void PictureBox::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    LayoutScrollBars();
}

double PictureBox::FitZoom() const {
    const QSize size = m_canvas.SizePx();
    if (!m_maxOuterSize.isValid() || size.isEmpty()) return 1;
    const int border = 2 * frameWidth();
    const double fit = std::min(double(m_maxOuterSize.width() - border) / size.width(),
                                double(m_maxOuterSize.height() - border) / size.height());
    return std::clamp(fit, kZoomSteps.front(), 1.0);
}

void PictureBox::SetZoom(double zoom) { SetZoom(zoom, QPointF(ViewRect().center())); }

void PictureBox::SetZoom(double zoom, QPointF anchor) {
    zoom = std::clamp(zoom, kZoomSteps.front(), kZoomSteps.back());
    if (zoom == m_zoom) return;
    // The canvas point under the anchor stays under it, as far as the scroll range allows.
    const QPointF view = QPointF(ViewRect().topLeft());
    const QPointF canvasPoint = (anchor - view + QPointF(ScrollPos())) / m_zoom;
    const QSize boxBefore = size();
    m_zoom = zoom;
    FitToCanvas();
    const QPointF scroll = canvasPoint * m_zoom - (anchor - QPointF(ViewRect().topLeft()));
    ScrollTo(QPoint(int(std::lround(scroll.x())), int(std::lround(scroll.y()))));
    update();
    emit ZoomChanged(boxBefore);
}

double PictureBox::NextZoom(bool in) const {
    if (in) {
        for (double step : kZoomSteps)
            if (step > m_zoom * (1 + 1e-9)) return step;
    } else {
        for (auto it = kZoomSteps.rbegin(); it != kZoomSteps.rend(); ++it)
            if (*it < m_zoom * (1 - 1e-9)) return *it;
    }
    return m_zoom;
}

void PictureBox::ZoomIn() { SetZoom(NextZoom(true)); }
void PictureBox::ZoomOut() { SetZoom(NextZoom(false)); }

QRegion PictureBox::OutlineArea() const {
    // Each edge in short pieces, each piece's box widened by the pen and its anti-aliased
    // fringe: a long slanted edge then covers a strip along itself, not its whole box.
    constexpr double kPieceLengthPx = 32;
    constexpr int kPenReachPx = 3;
    QRegion area;
    for (const Outline& outline : m_outlines) {
        for (std::size_t i = 0; i < outline.size(); ++i) {
            const QPointF from = ToWidget(outline[i]),
                          to = ToWidget(outline[(i + 1) % outline.size()]);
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

void PictureBox::paintEvent(QPaintEvent* event) {
    {
        QPainter painter(this);
        const QRect view = ViewRect();
        painter.setClipRect(view);
        // Nearest neighbour: at a device pixel ratio above 1 or a zoom each canvas pixel
        // covers several device pixels, and smoothing would blur bars and spaces into grey.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        const QImage& image = m_canvas.Image();
        const QPointF origin = QPointF(view.topLeft()) - QPointF(ScrollPos());
        if (m_zoom == 1) {
            painter.drawImage(origin, image);
        } else {
            // Only the canvas pixels under the exposed part: a zoomed 12-megapixel picture
            // would otherwise be scaled whole for every frame.
            const QRectF exposed = QRectF(event->rect().intersected(view));
            QRectF source((exposed.topLeft() - origin) / m_zoom, exposed.size() / m_zoom);
            source = QRectF(QPointF(std::floor(source.left()), std::floor(source.top())),
                            QPointF(std::ceil(source.right()), std::ceil(source.bottom())))
                         .intersected(QRectF(image.rect()));
            if (!source.isEmpty()) {
                const QRectF target(origin + source.topLeft() * m_zoom, source.size() * m_zoom);
                painter.drawImage(target, image, source);
            }
        }
        // Past the image's edge (a zoom that leaves part of the view empty): the window's
        // background, not stale pixels.
        const QRegion uncovered =
            QRegion(view) - QRegion(QRectF(origin, QSizeF(ZoomedSize())).toAlignedRect());
        for (const QRect& rect : uncovered) painter.fillRect(rect, palette().window());
        if (!m_outlines.empty()) {
            painter.translate(origin);
            painter.scale(m_zoom, m_zoom);
            painter.setRenderHint(QPainter::Antialiasing, true);
            QPen pen(QColor(0, 160, 255), 2);
            pen.setCosmetic(true);
            pen.setCapStyle(Qt::SquareCap);  // closes the corners between the lines
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            // Four lines, not a polygon: Qt's anti-aliased polygon outline costs time in
            // proportion to the area it encloses (docs/speed.md has the figure).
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
    const QPointF origin = mapTo(window(), QPointF(ViewRect().topLeft())) - QPointF(ScrollPos());
    const double zoom = m_zoom;
    auto pixel = [ratio, zoom](qreal logical, qreal originLogical) {
        // The small allowance absorbs the rounding of device / ratio * ratio.
        const qreal device = std::floor(logical * ratio + 1e-3);
        return std::ceil(((device + 0.5) / ratio - originLogical) / zoom) - 1;
    };
    return QPointF(pixel(windowPos.x(), origin.x()), pixel(windowPos.y(), origin.y()));
}

void PictureBox::mousePressEvent(QMouseEvent* event) {
    // Not scenePosition(): an event made for the widget alone carries its local position there.
    const QPointF pixel = PixelAt(mapTo(window(), event->position()));
    emit MouseDown(event->button(), event->modifiers(), float(pixel.x()), float(pixel.y()));
    event->accept();
}

void PictureBox::wheelEvent(QWheelEvent* event) {
    const QPoint steps = event->angleDelta() / 120;
    if (event->modifiers() & Qt::ControlModifier) {
        // Ctrl+wheel zooms around the pointer, one step a notch.
        const int notches = event->angleDelta().y() / 120;
        for (int i = 0; i < std::abs(notches); ++i)
            SetZoom(NextZoom(notches > 0), event->position());
        event->accept();
        return;
    }
    // Shift or a sideways wheel scrolls across; otherwise up and down.
    QScrollBar* bar = (event->modifiers() & Qt::ShiftModifier) || steps.y() == 0 ? m_hBar : m_vBar;
    const int delta = steps.y() != 0 ? steps.y() : steps.x();
    if (bar->isHidden() || delta == 0) {
        event->ignore();
        return;
    }
    bar->setValue(bar->value() - delta * bar->singleStep() * 3);
    event->accept();
}

}  // namespace tarvelon
