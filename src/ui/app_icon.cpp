#include "ui/app_icon.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <cassert>

namespace tarvelon {
namespace {

// The design is a 16 x 16 grid; larger sizes draw the same shapes with each grid cell
// scaled up, so edges stay one cell wide and crisp.
constexpr int kGrid = 16;

// The card covers rows 2 to 12: rows 0, 1 and 13 to 15 stay transparent.
constexpr QRect kCard{0, 2, 16, 11};
const QColor kEdgeLight{0x80, 0x94, 0xB0};  // grey-blue top and left edge
const QColor kEdgeDark{0x1B, 0x2A, 0x55};   // dark navy right and bottom edge
const QColor kCardLight{0xFF, 0xFF, 0xFF};
const QColor kCardShade{0xC4, 0xC8, 0xCC};  // light grey at the bottom right
const QColor kBar{0x1A, 0x1A, 0x1A};

// Bars as (first column, width) on rows 4 to 10, a narrow-wide mix like a real symbol.
constexpr int kBarTop = 4, kBarRows = 7;
constexpr std::array<std::array<int, 2>, 5> kBars{{{2, 1}, {4, 2}, {7, 1}, {9, 2}, {12, 1}}};

}  // namespace

QImage DrawIcon(int sizePx) {
    assert(sizePx > 0 && sizePx % kGrid == 0);
    QImage image(sizePx, sizePx, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    painter.scale(double(sizePx) / kGrid, double(sizePx) / kGrid);

    const QRect inner = kCard.adjusted(1, 1, -1, -1);
    QLinearGradient shade(inner.topLeft(), inner.bottomRight() + QPoint(1, 1));
    shade.setColorAt(0.0, kCardLight);
    shade.setColorAt(0.35, kCardLight);
    shade.setColorAt(1.0, kCardShade);
    painter.fillRect(inner, shade);

    painter.fillRect(QRect(kCard.left(), kCard.top(), kCard.width() - 1, 1), kEdgeLight);
    painter.fillRect(QRect(kCard.left(), kCard.top(), 1, kCard.height() - 1), kEdgeLight);
    painter.fillRect(QRect(kCard.left(), kCard.bottom(), kCard.width(), 1), kEdgeDark);
    painter.fillRect(QRect(kCard.right(), kCard.top(), 1, kCard.height()), kEdgeDark);

    for (const auto& [left, width] : kBars) {
        painter.fillRect(QRect(left, kBarTop, width, kBarRows), kBar);
    }
    return image;
}

QIcon AppIcon() {
    QIcon icon;
    for (int sizePx : kIconSizesPx) icon.addPixmap(QPixmap::fromImage(DrawIcon(sizePx)));
    return icon;
}

}  // namespace tarvelon
