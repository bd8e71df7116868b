#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "picture/picture_decoder.h"

// What the decoders of each format share: failures in the loader's own words, the limits,
// and the arithmetic that turns decoded samples into the opaque pixels every caller sees.
namespace tarvelon::picture_detail {

/// What a decoder library's failure reads as: the same words whichever format failed.
inline constexpr const char* kUnreadableData = "Unable to read image data";

DecodedPicture Failure(PictureError error, std::string detail = {});
DecodedPicture Truncated();
bool TooLarge(std::int64_t width, std::int64_t height);
/// Too large, with the size; a size over the limit (maxPixels, or a side over
/// kMaxPictureSidePx) names the limit too.
DecodedPicture TooLargeFailure(std::int64_t width, std::int64_t height,
                               std::int64_t maxPixels = kMaxPicturePixels);
/// Whether a picture of width x height, within kMaxReducedPicturePixels and the side limit,
/// fits kMaxPicturePixels once reduced to half its width and height (rounded up).
bool Reducible(std::int64_t width, std::int64_t height);
/// A picture of widthPx x heightPx whose pixels are left for the decoder to fill; null pixels
/// when memory runs out. widthPx * heightPx is within kMaxPicturePixels.
DecodedPicture Blank(int widthPx, int heightPx);

/// The bytes from from up to to of the data being decoded are read and not needed again:
/// their whole pages are given back where the data is a mapped file (MappedFileDecoding).
void ReleaseRead(const std::uint8_t* from, const std::uint8_t* to);

/// The same with grey levels in place of pixels (pixels null); null levels when memory runs
/// out.
DecodedPicture BlankGrey(int widthPx, int heightPx);
/// The levels of widthPx opaque pixels into grey; false (grey then holds nothing of use)
/// when a pixel is not grey.
bool GreyLevels(const std::uint32_t* pixels, std::uint8_t* grey, int widthPx);
/// A picture of grey levels made RGB pixels, the rows from firstRow up to endRow widened (the
/// others are left for the decoder); false when memory runs out.
bool WidenToRgb(DecodedPicture& picture, int firstRow, int endRow);

DecodedPicture DecodePng(std::span<const std::uint8_t> data, PictureLayout layout);
DecodedPicture DecodeJpeg(std::span<const std::uint8_t> data, PictureLayout layout);
DecodedPicture DecodeBmp(std::span<const std::uint8_t> data, PictureLayout layout);
DecodedPicture DecodeGif(std::span<const std::uint8_t> data);
DecodedPicture DecodeTiff(std::span<const std::uint8_t> data);
DecodedPicture DecodeWebp(std::span<const std::uint8_t> data);
/// Precondition: FormatOf(data) is Pnm.
DecodedPicture DecodePnm(std::span<const std::uint8_t> data);

/// x / 255 rounded, for x up to 255 * 255.
constexpr unsigned Div255(unsigned x) { return (x + (x >> 8) + 0x80) >> 8; }
/// x / 65535 rounded, for x up to 65535 * 65535.
constexpr unsigned Div65535(std::uint64_t x) { return unsigned((x + (x >> 16) + 0x8000) >> 16); }
/// A 16-bit sample as 8 bits, rounded to the nearest.
constexpr unsigned To8(unsigned sample16) { return (sample16 + 128) / 257; }

constexpr std::uint32_t Rgb(unsigned r, unsigned g, unsigned b) {
    return 0xFF000000u | (r << 16) | (g << 8) | b;
}

/// A colour of 8-bit samples with alpha drawn over white: the colour is weighted by its
/// alpha, rounded, and white shows through the rest.
constexpr unsigned OverWhite8(unsigned sample, unsigned alpha) {
    return Div255(sample * alpha) + 255 - alpha;
}
/// The same for 16-bit samples: weighted at 16 bits, then both the weighted colour and the
/// alpha taken to 8 bits before white is added.
constexpr unsigned OverWhite16(unsigned sample, unsigned alpha) {
    return To8(Div65535(std::uint64_t{sample} * alpha)) + 255 - To8(alpha);
}

}  // namespace tarvelon::picture_detail
