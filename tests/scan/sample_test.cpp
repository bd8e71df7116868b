#include "scan/sample.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace tarvelon::scan {
namespace {

// A line along a row is sampled four at a time on the columns' centres. Its samples must be
// those of the same line leaning by a step too small to move it (1e-300 of a pixel a sample,
// which the general interpolation takes), bit for bit: catches a share of the lower row
// applied the wrong way round, samples of a backward line in the wrong order, a last row
// without its edge's care, and the samples after the last four.
TEST(SampleLine, AlongARowAsTheGeneralInterpolation) {
    constexpr int kWidth = 37, kHeight = 6;
    std::vector<std::uint8_t> pixels(std::size_t(kWidth * kHeight));
    std::mt19937 random(3);
    for (auto& p : pixels) p = std::uint8_t(random() % 256);
    const LumaView picture{pixels.data(), kWidth, kHeight, kWidth};
    struct Case {
        const char* name;
        double x, y, ux;
        int count;
    };
    const Case cases[] = {
        {"forward, between rows", 0.5, 2.25, 1, 37},
        {"forward, on a row's centre", 3.5, 1.5, 1, 30},
        {"forward, a count not of fours", 1.5, 0.8, 1, 7},
        {"backward", 36.5, 3.7, -1, 37},
        {"backward, short", 9.5, 4.1, -1, 6},
        {"on the last row", 2.5, 5.5, 1, 33},
        {"between the last rows", 30.5, 5.1, -1, 29},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScanLine along;
        along.origin = {c.x, c.y};
        along.ux = c.ux;
        along.uy = 0;
        along.count = c.count;
        ScanLine leaning = along;
        leaning.uy = 1e-300;
        std::vector<float> fast, general;
        SampleLine(picture, along, &fast);
        SampleLine(picture, leaning, &general);
        ASSERT_EQ(fast.size(), std::size_t(c.count));
        ASSERT_EQ(general.size(), fast.size());
        for (std::size_t i = 0; i < fast.size(); ++i) EXPECT_EQ(fast[i], general[i]) << i;
    }
}

}  // namespace
}  // namespace tarvelon::scan
