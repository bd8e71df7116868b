#include "ui/app_icon.h"

#include <gtest/gtest.h>

namespace tarvelon {
namespace {

bool Dark(QRgb c) { return qGray(c) < 64; }

TEST(AppIcon, EverySizeHasTheLabelWithItsMaskAndEdges) {
    for (int sizePx : kIconSizesPx) {
        SCOPED_TRACE(sizePx);
        const QImage icon = DrawIcon(sizePx);
        ASSERT_EQ(icon.size(), QSize(sizePx, sizePx));
        ASSERT_TRUE(icon.hasAlphaChannel());
        const int u = sizePx / 16;  // pixels per design cell
        auto at = [&](int cellX, int cellY) {
            return icon.pixel(cellX * u + u / 2, cellY * u + u / 2);
        };

        // A one-bit mask: no pixel is half transparent, at any size.
        for (int y = 0; y < sizePx; ++y) {
            for (int x = 0; x < sizePx; ++x) {
                const int alpha = qAlpha(icon.pixel(x, y));
                ASSERT_TRUE(alpha == 0 || alpha == 255) << x << "," << y;
                // The top two and the bottom three rows are transparent, the card opaque.
                const int cellY = y / u;
                ASSERT_EQ(alpha == 0, cellY < 2 || cellY > 12) << x << "," << y;
            }
        }
        const QRgb topEdge = at(8, 2), leftEdge = at(0, 7);
        const QRgb rightEdge = at(15, 7), bottomEdge = at(8, 12);
        for (QRgb greyBlue : {topEdge, leftEdge}) {
            EXPECT_GT(qBlue(greyBlue), qRed(greyBlue));
            EXPECT_GT(qGray(greyBlue), 100);
        }
        for (QRgb navy : {rightEdge, bottomEdge}) {
            EXPECT_GT(qBlue(navy), qRed(navy));
            EXPECT_LT(qGray(navy), 64);
        }
        // The card shades from white at the top left to light grey at the bottom right.
        const QRgb topLeft = at(1, 3), bottomRight = at(14, 11);
        EXPECT_EQ(qGray(topLeft), 255);
        EXPECT_LT(qGray(bottomRight), qGray(topLeft));
        EXPECT_GT(qGray(bottomRight), 160);

        // Dark vertical bars of more than one width across the middle row of the card.
        std::vector<int> bars;
        int run = 0;
        for (int x = 1; x < 15; ++x) {  // inside the card's edges
            if (Dark(at(x, 7))) {
                ++run;
                EXPECT_TRUE(Dark(at(x, 4)) && Dark(at(x, 10))) << "bar at cell " << x;
            } else if (run) {
                bars.push_back(run);
                run = 0;
            }
        }
        if (run) bars.push_back(run);
        EXPECT_GE(bars.size(), 4u);
        EXPECT_NE(std::ranges::min(bars), std::ranges::max(bars));
    }
}

}  // namespace
}  // namespace tarvelon
