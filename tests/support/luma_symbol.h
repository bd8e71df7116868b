#pragma once

#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

#include "render/picture.h"
#include "scan/scan_reader.h"
#include "symbology/code39.h"

namespace tarvelon::testing {

/// How to lay a synthetic symbol into a grey picture.
struct LumaSymbolStyle {
    double modulePx = 2;
    double ratio = 3;      ///< wide to narrow
    double barGainPx = 0;  ///< ink spread: bars wider, spaces narrower by this much
    double angleDeg = 0;   ///< reading direction, clockwise on screen
    double heightPx = 40;
    double quietModules = 10;
    std::uint8_t bar = 20;
    std::uint8_t space = 235;
};

/// A grey picture that owns its pixels.
using LumaPicture = GreyPicture;

/// Draws `text` (with its "*" frame) centred at (cx, cy) into picture, antialiased by 4 x 4
/// supersampling; the rest of the picture keeps its pixels.
inline void DrawLumaSymbol(LumaPicture* picture, std::u16string_view text, double cx, double cy,
                           const LumaSymbolStyle& style) {
    // Edges along the reading axis, from the start of the first bar.
    std::vector<double> edges{0};
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i > 0) edges.push_back(edges.back() + style.modulePx);
        const std::string_view pattern = Code39Patterns[CharValue(text[i], true)];
        for (int k = 0; k < 9; ++k)
            edges.push_back(edges.back() +
                            (pattern[k] == '1' ? style.ratio : 1.0) * style.modulePx);
    }
    // Ink spread moves each edge outwards from its bar.
    for (std::size_t e = 0; e < edges.size(); ++e)
        edges[e] += (e % 2 == 0 ? -1 : 1) * style.barGainPx / 2;
    const double length = edges.back() - edges.front();
    const double a = style.angleDeg * M_PI / 180, ux = std::cos(a), uy = std::sin(a);
    const double reach =
        std::hypot(length / 2 + style.quietModules * style.modulePx, style.heightPx / 2) + 2;
    for (int y = std::max(0, int(cy - reach)); y < std::min(picture->heightPx, int(cy + reach));
         ++y) {
        for (int x = std::max(0, int(cx - reach)); x < std::min(picture->widthPx, int(cx + reach));
             ++x) {
            int dark = 0;
            bool inside = false;
            for (int sy = 0; sy < 4; ++sy) {
                for (int sx = 0; sx < 4; ++sx) {
                    const double px = x + (sx + 0.5) / 4 - cx, py = y + (sy + 0.5) / 4 - cy;
                    const double along = px * ux + py * uy + length / 2,
                                 across = -px * uy + py * ux;
                    if (std::fabs(across) > style.heightPx / 2) continue;
                    const double quiet = style.quietModules * style.modulePx;
                    if (along < -quiet || along > length + quiet) continue;
                    inside = true;
                    std::size_t e = 0;
                    while (e < edges.size() && edges[e] <= along) ++e;
                    if (e % 2 == 1 && e < edges.size()) ++dark;  // between a bar's two edges
                }
            }
            if (!inside) continue;
            picture->pixels[std::size_t(y) * picture->widthPx + x] =
                std::uint8_t(style.space + (int(style.bar) - style.space) * dark / 16);
        }
    }
}

inline LumaPicture BlankLuma(std::int32_t widthPx, std::int32_t heightPx, std::uint8_t grey = 235) {
    return {widthPx, heightPx, std::vector<std::uint8_t>(std::size_t(widthPx) * heightPx, grey)};
}

}  // namespace tarvelon::testing
