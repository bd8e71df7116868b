#include "ui/units.h"

#include <gtest/gtest.h>

namespace tarvelon {
namespace {

TEST(Units, TwipsToPxRoundsToNearestPixel) {
    struct Row {
        double twips;
        int px;
    };
    // 1000 twips is 66 2/3 pixels: truncating would make the canvas one pixel short.
    for (const Row& row : {Row{0, 0}, Row{15, 1}, Row{1000, 67}, Row{435, 29}, Row{6135, 409},
                           Row{7, 0}, Row{8, 1}, Row{6300, 420}, Row{-1000, -67}}) {
        SCOPED_TRACE(row.twips);
        EXPECT_EQ(TwipsToPx(row.twips), row.px);
    }
}

TEST(Units, RoundHalfToEven) {
    struct Row {
        float value;
        std::int32_t rounded;
    };
    // Rounding half away from zero (std::lround) would turn 0.5 into 1 and 2.5 into 3.
    for (const Row& row :
         {Row{0.5f, 0}, Row{1.5f, 2}, Row{2.5f, 2}, Row{3.5f, 4}, Row{-0.5f, 0}, Row{-1.5f, -2},
          Row{-2.5f, -2}, Row{2.4999f, 2}, Row{2.5001f, 3}, Row{19.f, 19}, Row{-1.75f, -2},
          Row{1e20f, INT32_MAX}, Row{-1e20f, INT32_MIN}}) {
        SCOPED_TRACE(row.value);
        EXPECT_EQ(RoundHalfToEven(row.value), row.rounded);
    }
}

}  // namespace
}  // namespace tarvelon
