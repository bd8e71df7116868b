#include "files/bars_png.h"

#include "files/png_encoder.h"
#include "picture/picture_decoder.h"
#include "render/bar_picture.h"
#include "render/canvas.h"
#include "render/text_face.h"

namespace tarvelon {
namespace {

constexpr std::size_t kKeptPixels = std::size_t(1) << 18;

std::vector<std::uint8_t> EncodePicture(RgbPicture& picture, int scale) {
    const int dotsPerMeter = kDotsPerMeterAt96Dpi * scale;
    std::vector<std::uint8_t> png =
        EncodePng(picture.View(), PngOptions{dotsPerMeter, dotsPerMeter});
    if (picture.pixels.capacity() > kKeptPixels) std::vector<std::uint32_t>().swap(picture.pixels);
    return png;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> EncodeBarsPng(std::u16string_view data, int printOptimize,
                                                       int scale, UpperCaseUnit toUpper) {
    const BarOptions options{printOptimize, 0, 0};
    const std::int64_t widthPx = SymbolWidthPx(std::int64_t(data.size()), options) * scale;
    const std::int64_t heightPx = std::int64_t{SymbolHeightPx(options)} * scale;
    if (widthPx > kMaxPictureSidePx || heightPx > kMaxPictureSidePx ||
        widthPx * heightPx > kMaxPicturePixels)
        return std::nullopt;
    // A thread keeps its picture's memory for the next symbol of a batch (allocating it anew
    // for each shows in a batch's processor time), but not that of a large one.
    thread_local RgbPicture picture;
    if (!DrawBarsOnly(data, printOptimize, scale, toUpper, picture)) return std::nullopt;
    return EncodePicture(picture, scale);
}

std::optional<std::vector<std::uint8_t>> EncodeTextPng(std::u16string_view data,
                                                       const BarOptions& options, int scale,
                                                       UpperCaseUnit toUpper,
                                                       const TextFace& face) {
    const std::int64_t widthPx = SymbolWidthPx(std::int64_t(data.size()), options) * scale;
    // The line reaches at most a few of its heights below the bars.
    const std::int64_t lineRows = (std::int64_t{face.ascent64} + face.descent64) / 64 + 2;
    const std::int64_t heightPx = (std::int64_t{SymbolHeightPx(options)} * scale + lineRows);
    if (widthPx > kMaxPictureSidePx || heightPx > kMaxPictureSidePx ||
        widthPx * heightPx > kMaxPicturePixels)
        return std::nullopt;
    thread_local RgbPicture picture;
    if (!DrawWithText(data, options, scale, toUpper, face, picture)) return std::nullopt;
    return EncodePicture(picture, scale);
}

}  // namespace tarvelon
