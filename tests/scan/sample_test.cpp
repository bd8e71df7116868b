#include "scan/sample.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace tarvelon::scan {
namespace {

// Levels at random, the same every run.
std::vector<std::uint8_t> RandomLevels(int width, int height, unsigned seed) {
    std::vector<std::uint8_t> pixels(std::size_t(width * height));
    std::mt19937 random(seed);
    for (auto& p : pixels) p = std::uint8_t(random() % 256);
    return pixels;
}

// A line along a row is sampled four at a time on the columns' centres. Its samples must be
// those of the same line leaning by a step too small to move it (1e-300 of a pixel a sample,
// which the general interpolation takes), bit for bit: catches a share of the lower row
// applied the wrong way round, samples of a backward line in the wrong order, a last row
// without its edge's care, and the samples after the last four.
TEST(SampleLine, AlongARowAsTheGeneralInterpolation) {
    constexpr int kWidth = 37, kHeight = 6;
    const std::vector<std::uint8_t> pixels = RandomLevels(kWidth, kHeight, 3);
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

// A turned line is sampled four at a time where all four samples have their four neighbours,
// one at a time with the far edge's care elsewhere. Every sample must be the bilinear level
// at its place, stepped from the origin one step at a time, bit for bit: catches samples of
// four in the wrong order, shares of the next column and row swapped, and a block that
// reaches past the last column or row read without the care.
TEST(SampleLine, TurnedLinesAsTheBilinearLevelAtEachPlace) {
    constexpr int kWidth = 41, kHeight = 23;
    const std::vector<std::uint8_t> pixels = RandomLevels(kWidth, kHeight, 5);
    const LumaView picture{pixels.data(), kWidth, kHeight, kWidth};
    // The level at (x, y) from the pixel centres at half-integers, a neighbour past the last
    // column or row taken as the last one.
    auto level = [&](double x, double y) {
        int x0 = int(x), y0 = int(y);
        float fx = float(x - x0), fy = float(y - y0);
        if (x0 >= kWidth - 1) x0 = kWidth - 1, fx = 0;
        if (y0 >= kHeight - 1) y0 = kHeight - 1, fy = 0;
        const std::uint8_t* r0 = pixels.data() + y0 * kWidth;
        const std::uint8_t* r1 = y0 < kHeight - 1 ? r0 + kWidth : r0;
        const int x1 = x0 < kWidth - 1 ? x0 + 1 : x0;
        const float top = r0[x0] + fx * float(r0[x1] - r0[x0]);
        const float bottom = r1[x0] + fx * float(r1[x1] - r1[x0]);
        return top + fy * (bottom - top);
    };
    struct Case {
        const char* name;
        double x, y, degrees;
        int count;
    };
    const Case cases[] = {
        {"shallow, inside", 2.3, 4.6, 11, 33},
        {"steep, inside, a count not of fours", 10.7, 1.2, 71, 19},
        {"backward and up", 38.9, 20.4, 200, 37},
        {"into the last column", 19.0, 3.3, 17, 24},
        {"into the last row", 4.4, 13.57, 58, 12},
        {"along the last row's centre", 1.1, 22.5, 0.001, 39},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScanLine line;
        line.origin = {c.x, c.y};
        line.ux = std::cos(c.degrees * M_PI / 180);
        line.uy = std::sin(c.degrees * M_PI / 180);
        line.count = c.count;
        std::vector<float> sampled;
        SampleLine(picture, line, &sampled);
        ASSERT_EQ(sampled.size(), std::size_t(c.count));
        double x = c.x - 0.5, y = c.y - 0.5;
        for (int i = 0; i < c.count; ++i, x += line.ux, y += line.uy)
            EXPECT_EQ(sampled[std::size_t(i)], level(x, y)) << i;
    }
}

}  // namespace
}  // namespace tarvelon::scan
