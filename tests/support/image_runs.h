#pragma once

#include <QImage>
#include <vector>

namespace tarvelon::testing {

/// Run lengths of one picture row, from the first black pixel (grey below 128) to the last,
/// alternately black and white.
inline std::vector<int> Runs(const QImage& image, int row) {
    std::vector<int> runs;
    const auto black = [&](int x) { return qGray(image.pixel(x, row)) < 128; };
    int x = 0;
    while (x < image.width() && !black(x)) ++x;
    int last = image.width() - 1;
    while (last > x && !black(last)) --last;
    while (x <= last) {
        const bool colour = black(x);
        int width = 0;
        while (x <= last && black(x) == colour) ++width, ++x;
        runs.push_back(width);
    }
    return runs;
}

}  // namespace tarvelon::testing
