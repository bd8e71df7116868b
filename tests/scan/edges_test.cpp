#include "scan/edges.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tarvelon::scan {
namespace {

// A profile of the given element widths, bar first after a quiet zone, each sample the share
// of its pixel that is light (area sampling): bars 20, spaces 230. The first bar starts at
// quiet + phase.
std::vector<float> AreaSampled(const std::vector<double>& widths, double quiet, double phase) {
    std::vector<std::pair<double, double>> bars;
    double x = quiet + phase;
    for (std::size_t i = 0; i < widths.size(); ++i) {
        if (i % 2 == 0) bars.push_back({x, x + widths[i]});
        x += widths[i];
    }
    const int n = int(std::ceil(x + quiet));
    std::vector<float> profile(std::size_t(n), 230);
    for (int i = 0; i < n; ++i) {
        // Sample i covers i - 0.5 .. i + 0.5.
        double cover = 0;
        for (const auto& [a, b] : bars)
            cover += std::max(0.0, std::min(b, i + 0.5) - std::max(a, i - 0.5));
        profile[std::size_t(i)] = float(230 - 210 * cover);
    }
    return profile;
}

// Elements of one and two and a half pixels, their edges anywhere between pixels: the darkness
// of each pixel gives each width to about a tenth of a pixel.
TEST(FindElementsByArea, KeepsTheWidthsOfElementsThatCoverPixelsInPart) {
    const std::vector<double> widths = {1.2, 3.0, 1.2, 1.2, 3.0, 1.2, 3.0, 1.2, 1.2, 1.2,
                                        1.2, 1.2, 3.0, 1.2, 1.2, 3.0, 1.2, 3.0, 1.2};
    for (double phase : {0.0, 0.2, 0.45, 0.7}) {
        SCOPED_TRACE(phase);
        const std::vector<float> profile = AreaSampled(widths, 12, phase);
        std::vector<Element> elements;
        FindElementsByArea(profile, &elements);
        ASSERT_EQ(elements.size(), widths.size() + 2);
        for (std::size_t k = 0; k < widths.size(); ++k) {
            EXPECT_EQ(elements[k + 1].dark, k % 2 == 0);
            EXPECT_NEAR(elements[k + 1].width, widths[k], 0.12) << "element " << k;
        }
        EXPECT_NEAR(elements[1].start, 12 + phase, 0.12);
    }
}

// Narrow elements of exactly one pixel whose edges fall near the middle of pixels: a run of
// them is a grey with a ripple of a tenth of the contrast, beside wide bars of full contrast.
// The darkness cut still finds every element, and tells narrow from wide.
TEST(FindElementsByArea, FindsRunsOfOnePixelElementsHalfwayBetweenPixels) {
    const std::vector<double> widths = {2.5, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 2.5, 1.0, 2.5,
                                        1.0, 1.0, 1.0, 2.5, 1.0, 1.0, 1.0, 1.0, 2.5};
    for (double phase : {0.4, 0.45, 0.56}) {
        SCOPED_TRACE(phase);
        const std::vector<float> profile = AreaSampled(widths, 12, phase);
        std::vector<Element> elements;
        FindElementsByArea(profile, &elements);
        ASSERT_EQ(elements.size(), widths.size() + 2);
        for (std::size_t k = 0; k < widths.size(); ++k) {
            EXPECT_EQ(elements[k + 1].dark, k % 2 == 0);
            EXPECT_EQ(elements[k + 1].width > 1.75, widths[k] > 1.75) << "element " << k;
        }
    }
}

}  // namespace
}  // namespace tarvelon::scan
