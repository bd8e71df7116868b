#include "scan/edges.h"
#include "scan/decode.h"
#include "scan/profile_decode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "symbology/code39.h"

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

// The element widths of a symbol (start, values, stop), narrow and wide given, one narrow gap
// between characters.
std::vector<double> SymbolWidths(const std::vector<int>& values, double narrow, double wide) {
    std::vector<int> all = {kStartStopValue};
    all.insert(all.end(), values.begin(), values.end());
    all.push_back(kStartStopValue);
    std::vector<double> widths;
    for (std::size_t c = 0; c < all.size(); ++c) {
        if (c > 0) widths.push_back(narrow);
        for (char k : Code39Patterns[std::size_t(all[c])]) widths.push_back(k == '1' ? wide : narrow);
    }
    return widths;
}

// A symbol's profile with noise and uneven light, for the cuts to measure levels on: each
// sample moved by up to noise levels and darkened towards the end by up to tilt.
std::vector<float> Uneven(const std::vector<float>& profile, float noise, float tilt,
                          unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> shift(-noise, noise);
    std::vector<float> out = profile;
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] =
            std::clamp(out[i] - tilt * float(i) / float(out.size()) + shift(random), 0.0f, 255.0f);
    return out;
}

// The decoding measures levels only at the elements it looks at (Levels::Later): each must be
// the level the cut would have measured, to the last bit, or a quiet zone or a threshold
// moves and a read changes. Every cut, both polarities, both ends, both tables.
TEST(ElementLevels, MeasuredLaterReadAsMeasuredByTheCut) {
    using Cut = void (*)(const std::vector<float>&, std::vector<Element>*, Levels);
    const Cut cuts[] = {FindElements, FindElementsByLevel, FindElementsByArea};
    const std::vector<int> values = {10, 1, 36, 25, 3};
    int complete = 0;
    for (const auto& [narrow, noise, tilt] : {std::tuple{2.0, 0.0f, 0.0f},
                                              {1.3, 6.0f, 40.0f},
                                              {3.2, 12.0f, 80.0f},
                                              {1.1, 3.0f, 20.0f}}) {
        const std::vector<float> profile =
            Uneven(AreaSampled(SymbolWidths(values, narrow, narrow * 2.6), 14 * narrow, 0.3), noise,
                   tilt, unsigned(narrow * 10));
        for (std::size_t c = 0; c < std::size(cuts); ++c) {
            SCOPED_TRACE(testing::Message() << "narrow " << narrow << " cut " << c);
            std::vector<Element> measured, later;
            cuts[c](profile, &measured, Levels::Measured);
            cuts[c](profile, &later, Levels::Later);
            ASSERT_EQ(measured.size(), later.size());
            ElementLevels levels;
            levels.Reset(later, profile);
            for (std::size_t k = measured.size(); k-- > 0;) {
                EXPECT_EQ(later[k].start, measured[k].start);
                EXPECT_EQ(later[k].width, measured[k].width);
                EXPECT_EQ(later[k].dark, measured[k].dark);
                EXPECT_EQ(levels[k], measured[k].level) << "element " << k;
                EXPECT_EQ(levels[k], ElementLevel(later[k], profile));
            }
            const std::vector<StartPlace> starts = FindStartPlaces(later);
            for (int way = 0; way < 8; ++way) {
                const bool otherEnd = way & 1, swapped = way & 2, reversedTable = way & 4;
                std::vector<std::uint32_t> places;
                PlacesToTry(starts, later, otherEnd, reversedTable, swapped, &places);
                std::vector<LineRead> byCut, byLater;
                const int count = int(profile.size());
                levels.Reset(later, profile);
                EXPECT_EQ(DecodeElements(measured, otherEnd, swapped, count, reversedTable, places,
                                         &byCut),
                          DecodeElements(later, otherEnd, swapped, count, reversedTable, places,
                                         &byLater, &levels));
                ASSERT_EQ(byCut.size(), byLater.size()) << "way " << way;
                for (std::size_t r = 0; r < byCut.size(); ++r) {
                    EXPECT_EQ(byCut[r].values, byLater[r].values);
                    EXPECT_EQ(byCut[r].startPos, byLater[r].startPos);
                    EXPECT_EQ(byCut[r].stopPos, byLater[r].stopPos);
                    EXPECT_EQ(byCut[r].strict, byLater[r].strict);
                    complete += byLater[r].complete;
                }
            }
        }
    }
    // The symbol reads from its start and from its stop in its own polarity, on most cuts.
    EXPECT_GE(complete, 12);
}

// Modules under a pixel: the characters come from the grey profile itself, at any phase,
// in the profile's direction only.
TEST(DecodeProfile, ReadsModulesUnderAPixel) {
    const std::vector<int> values = {10, 1, 36, 25, 42, 3};  // "A1-P%3"
    for (const auto& [narrow, ratio] : {std::pair{0.8, 2.5}, {0.9, 2.0}, {0.8, 3.0}, {1.0, 2.5}}) {
        for (double phase : {0.0, 0.3, 0.5, 0.85}) {
            SCOPED_TRACE(testing::Message() << narrow << " " << ratio << " " << phase);
            const std::vector<float> profile =
                AreaSampled(SymbolWidths(values, narrow, narrow * ratio), 10, phase);
            std::vector<LineRead> reads;
            EXPECT_EQ(DecodeProfile(profile, &reads), ReadStage::Complete);
            ASSERT_EQ(reads.size(), 1u);
            EXPECT_EQ(reads[0].values, values);
            EXPECT_TRUE(reads[0].complete);
            EXPECT_NEAR(reads[0].startPos, 10 + phase, 0.1);
            std::vector<float> backwards(profile.rbegin(), profile.rend());
            reads.clear();
            DecodeProfile(backwards, &reads);
            EXPECT_TRUE(reads.empty());
        }
    }
}

// The quiet zone after the stop may be as short as the decoder allows, end the line and be a
// little darker than the spaces beside it, with texture before the start's quiet zone: the
// start is still fitted.
TEST(DecodeProfile, ReadsUpToTheShortestQuietZoneAtTheLineEnd) {
    const std::vector<int> values = {10, 1, 36};  // "A1-"
    for (const auto& [narrow, ratio] : {std::pair{0.7, 2.0}, {0.8, 2.5}, {1.0, 3.0}, {1.3, 2.5}}) {
        SCOPED_TRACE(testing::Message() << narrow << " " << ratio);
        const std::vector<double> widths = SymbolWidths(values, narrow, narrow * ratio);
        double length = 0;
        for (double w : widths) length += w;
        std::vector<float> profile = AreaSampled(widths, 10, 0.3);
        // The stop ends at 10.3 + length; its quiet zone is measured from the first sample
        // clear of its last bar's blur, over five samples or five modules.
        const int quiet = std::max(5, int(std::ceil(5 * narrow)));
        const std::size_t first = std::size_t(std::ceil(10.3 + length + 0.5 + 0.75));
        profile.resize(first + std::size_t(quiet));
        for (std::size_t i = first - 1; i < profile.size(); ++i) profile[i] = 205;
        // Fine texture before the start's quiet zone.
        for (int i = 0; i < 4; ++i) profile[std::size_t(i)] = i % 2 == 0 ? 20 : 230;
        std::vector<LineRead> reads;
        EXPECT_EQ(DecodeProfile(profile, &reads), ReadStage::Complete);
        ASSERT_EQ(reads.size(), 1u);
        EXPECT_EQ(reads[0].values, values);
    }
}

// A character whose pattern is no Code 39 pattern (four wide elements), or stripes of a
// regular period, read nothing: no template fits them clearly better than the others.
TEST(DecodeProfile, ReadsNothingWithoutAClearFit) {
    std::vector<double> widths = SymbolWidths({10, 1, 36}, 0.8, 2.0);
    widths[10 + 10 + 2] = 2.0;  // a narrow element of the second data character made wide
    std::vector<LineRead> reads;
    DecodeProfile(AreaSampled(widths, 10, 0.3), &reads);
    for (const LineRead& r : reads) EXPECT_FALSE(r.complete);
    for (double period : {1.6, 2.0, 2.4, 3.0}) {
        reads.clear();
        DecodeProfile(AreaSampled(std::vector<double>(81, period / 2), 10, 0.2), &reads);
        EXPECT_TRUE(reads.empty()) << period;
    }
}

}  // namespace
}  // namespace tarvelon::scan
