// The canvas at the screen's device pixel ratio. The build runs these tests once more at
// each of 1.25, 1.5 and 2 (QT_SCALE_FACTOR); at 1 they check the plain case.
#include <QMouseEvent>
#include <QSignalSpy>

#include "support/window_fixture.h"

namespace tarvelon {
namespace {

class HighDpiTest : public testing::WindowTest {};

// Every device pixel of the canvas on screen shows exactly one canvas pixel's colour (a
// smoothing scaler would mix neighbours, a wrong origin would shift them), and a press on
// that device pixel reads that same canvas pixel. Presses arrive at the device pixel's
// corner, as the windowing system reports them, and anywhere inside it.
TEST_F(HighDpiTest, EachDevicePixelShowsAndPressesTheCanvasPixelUnderIt) {
    ShowActive();
    const QImage picture = testing::SpeckledPicture({96, 40});
    ASSERT_TRUE(m_window.OpenPicture(Save(picture, "speckled.png")));
    // At 100 % and zoomed, where a canvas pixel covers a fractional number of device pixels.
    for (const double zoom : {1.0, 1.5, 2.0 / 3}) {
        SCOPED_TRACE(zoom);
        m_window.Picture1->SetZoom(zoom);
        QApplication::processEvents();
        const qreal ratio = m_window.devicePixelRatioF();
        const QImage screen = m_window.grab().toImage();
        ASSERT_EQ(screen.devicePixelRatio(), ratio);
        RecordProperty("device_pixel_ratio", QString::number(ratio).toStdString());

        PictureBox* box = m_window.Picture1;
        const QPointF origin = box->mapTo(&m_window, QPointF(box->contentsRect().topLeft()));
        QSignalSpy presses(box, &PictureBox::MouseDown);
        auto pressAt = [&](QPointF windowPos) {
            const QPointF local = box->mapFrom(&m_window, windowPos);
            QMouseEvent press(QEvent::MouseButtonPress, local, windowPos, box->mapToGlobal(local),
                              Qt::LeftButton, Qt::LeftButton, {});
            QApplication::sendEvent(box, &press);
            const QList<QVariant> args = presses.takeLast();
            return QPoint(int(args[2].toFloat()), int(args[3].toFloat()));
        };

        const int firstX = int(std::ceil(origin.x() * ratio)),
                  lastX = int((origin.x() + 96 * zoom) * ratio) - 1;
        const int firstY = int(std::ceil(origin.y() * ratio)),
                  lastY = int((origin.y() + 40 * zoom) * ratio) - 1;
        int checked = 0;
        for (int dy = firstY; dy <= lastY; dy += 3) {
            for (int dx = firstX; dx <= lastX; ++dx) {
                for (qreal within : {0.0, 0.5, 0.9}) {
                    const QPoint pixel = pressAt(QPointF(dx + within, dy + within) / ratio);
                    ASSERT_TRUE(QRect(0, 0, 96, 40).contains(pixel))
                        << dx << "," << dy << " read " << pixel.x() << "," << pixel.y();
                    ASSERT_EQ(QColor(screen.pixel(dx, dy)).name().toStdString(),
                              QColor(picture.pixel(pixel)).name().toStdString())
                        << "device pixel " << dx << "," << dy << " (+" << within
                        << ") read canvas pixel " << pixel.x() << "," << pixel.y();
                    ++checked;
                }
            }
        }
        EXPECT_GT(checked, 500);
        // The device pixel before the first whole one shows the border, and reads there.
        EXPECT_EQ(pressAt(QPointF(firstX - 0.5, firstY - 0.5) / ratio), QPoint(-1, -1));
    }
}

}  // namespace
}  // namespace tarvelon
