#include <gtest/gtest.h>

#include <random>

#include "scan/decode.h"
#include "support/symbol_elements.h"

namespace tarvelon {
namespace {

using scan::Element;
using scan::LineRead;

std::vector<Element> Listed(const std::vector<double>& widths, bool firstDark, double dark,
                            double light) {
    std::vector<Element> elements;
    double at = 0;
    for (std::size_t i = 0; i < widths.size(); ++i) {
        const bool isDark = (i % 2 == 0) == firstDark;
        elements.push_back(
            {at, widths[i], isDark, i == 0 || i + 1 == widths.size(), isDark ? dark : light});
        at += widths[i];
    }
    return elements;
}

std::vector<Element> FromOtherEnd(const std::vector<Element>& elements) {
    const double length = elements.back().start + elements.back().width;
    std::vector<Element> reversed(elements.rbegin(), elements.rend());
    for (Element& e : reversed) e.start = length - (e.start + e.width);
    return reversed;
}

void ExpectSameReads(const std::vector<LineRead>& all, const std::vector<LineRead>& some) {
    ASSERT_EQ(all.size(), some.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].values, some[i].values);
        EXPECT_EQ(all[i].startPos, some[i].startPos);
        EXPECT_EQ(all[i].stopPos, some[i].stopPos);
        EXPECT_EQ(all[i].complete, some[i].complete);
        EXPECT_EQ(all[i].strict, some[i].strict);
    }
}

// The places let through must be every place where a start or stop can be read, in every
// direction, polarity and table: a wrong offset or a mirrored bit would lose real symbols
// (or, read in a different order, change which of two reads is kept).
TEST(DecodePlaces, ReadAtTheStartPlacesWhatEveryPlaceReads) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> noiseWidth(0.6, 7.0), jitter(-0.25, 0.25);
    int symbolsRead = 0;
    for (int trial = 0; trial < 400; ++trial) {
        std::vector<double> widths;
        const auto addNoise = [&](int count) {
            for (int k = 0; k < count; ++k) widths.push_back(noiseWidth(random));
        };
        addNoise(int(random() % 40));
        if (trial % 2 == 0) {
            // A symbol with its quiet zones, spaces a little wider than bars at times.
            widths.push_back(14);
            const int spread = int(random() % 2);
            for (int w : testing::SymbolElements(u"*A1-Z*", spread, 2))
                widths.push_back(w + jitter(random));
            widths.push_back(14);
        }
        addNoise(int(random() % 40) + 12);
        if (widths.size() % 2 == 0) widths.push_back(noiseWidth(random));
        const std::vector<Element> listed = Listed(widths, trial % 4 < 2, 40, 200);
        const std::vector<scan::StartPlace> starts = scan::FindStartPlaces(listed);
        for (bool fromOtherEnd : {false, true}) {
            const std::vector<Element> elements = fromOtherEnd ? FromOtherEnd(listed) : listed;
            for (bool reversedTable : {false, true}) {
                SCOPED_TRACE(::testing::Message() << "trial " << trial << " other end "
                                                  << fromOtherEnd << " table " << reversedTable);
                std::vector<LineRead> all, some;
                const scan::ReadStage allStage =
                    scan::DecodeElements(elements, reversedTable, &all);
                const scan::ReadStage someStage = scan::DecodeElements(
                    elements, reversedTable,
                    scan::PlacesToTry(starts, listed, fromOtherEnd, reversedTable), &some);
                EXPECT_EQ(allStage, someStage);
                ExpectSameReads(all, some);
                for (const LineRead& read : all) symbolsRead += read.complete;
            }
        }
    }
    // Each symbol reads from its start and, mirrored, from its stop.
    EXPECT_GE(symbolsRead, 200);
}

// The scan reader reads a line's elements from the other end and in the other polarity
// through views, not copies. Each view must read as the copy it stands for: catches positions
// measured from the wrong end, a level not turned over, and start places filtered by the
// unswapped colours.
TEST(DecodePlaces, ViewsReadAsTheCopiesTheyStandFor) {
    std::mt19937 random(11);
    std::uniform_real_distribution<double> noiseWidth(0.6, 7.0), jitter(-0.25, 0.25),
        level(0, 255);
    int symbolsRead[2] = {0, 0};  // by polarity as read
    for (int trial = 0; trial < 200; ++trial) {
        std::vector<double> widths;
        // An odd count of elements before the quiet zone, so that the symbol's bars are dark
        // (or, inverted, light) as listed.
        for (int k = 2 * int(random() % 10) + 1; k > 0; --k) widths.push_back(noiseWidth(random));
        widths.push_back(16);
        for (int w : testing::SymbolElements(u"*K-9*", int(random() % 2), 2))
            widths.push_back(w + jitter(random));
        widths.push_back(16);
        for (int k = int(random() % 20) + 2; k > 0; --k) widths.push_back(noiseWidth(random));
        // Light bars on dark every other trial, and levels that vary a little.
        const bool inverted = trial % 2 == 1;
        std::vector<Element> listed = Listed(widths, !inverted, inverted ? 35 : 30,
                                             inverted ? 220 : 210);
        for (Element& e : listed) e.level += level(random) / 20;
        const int count = int(listed.back().start + listed.back().width) + 1;
        const std::vector<scan::StartPlace> starts = scan::FindStartPlaces(listed);
        std::vector<std::uint32_t> all[2][2][2];
        scan::AllPlacesToTry(starts, listed, all);
        for (bool fromOtherEnd : {false, true}) {
            for (bool swapped : {false, true}) {
                // The copy: positions from the other end as the line of count samples has them.
                std::vector<Element> copy = listed;
                if (swapped) {
                    for (Element& e : copy) {
                        e.dark = !e.dark;
                        e.level = 255 - e.level;
                    }
                }
                if (fromOtherEnd) {
                    copy = std::vector<Element>(copy.rbegin(), copy.rend());
                    for (Element& e : copy) e.start = (count - 1) - (e.start + e.width);
                }
                std::vector<Element> swappedListed = listed;
                for (Element& e : swappedListed) e.dark = e.dark != swapped;
                for (bool reversedTable : {false, true}) {
                    SCOPED_TRACE(::testing::Message() << "trial " << trial << " other end "
                                                      << fromOtherEnd << " swapped " << swapped
                                                      << " table " << reversedTable);
                    std::vector<std::uint32_t> places;
                    scan::PlacesToTry(starts, listed, fromOtherEnd, reversedTable, swapped, &places);
                    EXPECT_EQ(all[swapped][fromOtherEnd][reversedTable], places);
                    EXPECT_EQ(places, scan::PlacesToTry(starts, swappedListed, fromOtherEnd,
                                                        reversedTable));
                    std::vector<LineRead> viewed, copied;
                    const scan::ReadStage viewStage = scan::DecodeElements(
                        listed, fromOtherEnd, swapped, count, reversedTable, places, &viewed);
                    EXPECT_EQ(viewStage,
                              scan::DecodeElements(copy, reversedTable, places, &copied));
                    ExpectSameReads(copied, viewed);
                    for (std::size_t i = 0; i < viewed.size() && i < copied.size(); ++i) {
                        EXPECT_EQ(viewed[i].valueStarts, copied[i].valueStarts);
                        EXPECT_EQ(viewed[i].pitch, copied[i].pitch);
                    }
                    for (const LineRead& read : viewed) symbolsRead[swapped] += read.complete;
                }
            }
        }
    }
    // Each symbol reads in its own polarity.
    EXPECT_GE(symbolsRead[0], 100);
    EXPECT_GE(symbolsRead[1], 100);
}

}  // namespace
}  // namespace tarvelon
