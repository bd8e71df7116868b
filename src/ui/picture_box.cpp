#include "ui/picture_box.h"

#include <QMouseEvent>
#include <QPainter>
#include <cassert>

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
    FitToCanvas();
    update();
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
        painter.drawImage(contentsRect().topLeft(), m_canvas.Image());
    }
    QFrame::paintEvent(event);
}

void PictureBox::mousePressEvent(QMouseEvent* event) {
    const QPointF inner = event->position() - QPointF(contentsRect().topLeft());
    emit MouseDown(event->button(), event->modifiers(), float(inner.x()), float(inner.y()));
    event->accept();
}

}  // namespace tarvelon
