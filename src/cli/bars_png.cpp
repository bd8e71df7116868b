/*
 * Turns data into PNG bytes in one pass, working out the scaled size first so that an oversized
 * picture is refused with nullopt before any pixel is drawn.
 */
#include "cli/bars_png.h"

#include "canvas/canvas.h"
#include "cli/png_encoder.h"
#include "picture/picture_decoder.h"
#include "render/bar_picture.h"

namespace tarvelon {

std::optional<std::vector<std::uint8_t>> EncodeBarsPng(std::u16string_view data, int printOptimize,
                                                       int scale, UpperCaseUnit toUpper) {
    const BarOptions options{printOptimize, 0, 0};
    const std::int64_t widthPx = SymbolWidthPx(std::int64_t(data.size()), options) * scale;
    const std::int64_t heightPx = std::int64_t{SymbolHeightPx(options)} * scale;
    // Each side is checked first, so the product is only taken of two bounded numbers.
    if (widthPx > kMaxPictureSidePx || heightPx > kMaxPictureSidePx ||
        widthPx * heightPx > kMaxPicturePixels)
        return std::nullopt;
    const std::optional<BarPicture> picture = DrawBarsOnly(data, printOptimize, scale, toUpper);
    if (!picture) return std::nullopt;
    const RgbPixels pixels{picture->pixels.data(), picture->widthPx, picture->heightPx,
                           picture->widthPx};
    // The density grows with the scale: at scale 3 there are three times the pixels and three
    // times the dots per metre, so the printed size stays the same.
    const int dotsPerMeter = kDotsPerMeterAt96Dpi * scale;
    return EncodePng(pixels, PngOptions{dotsPerMeter, dotsPerMeter});
}

}  // namespace tarvelon
