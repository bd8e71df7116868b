#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "render/picture.h"

namespace tarvelon {

/// Why a picture could not be loaded.
enum class PictureError {
    None,
    Missing,
    IsDirectory,
    Unreadable,
    NotAPicture,
    TooLarge,
    Corrupt,
    TooComplex,  ///< a document's page that takes more time or memory to render than it may
};

/// Largest picture accepted: 64 megapixels (256 MB as RGB32) and a million pixels a side,
/// whatever its file says, so that a decompression bomb cannot exhaust memory. A million is
/// what libpng reads in a row or a column (its user limits), so one limit for every format
/// means that whatever draw writes, read reads.
inline constexpr std::int64_t kMaxPicturePixels = std::int64_t{64} * 1024 * 1024;
inline constexpr int kMaxPictureSidePx = 1'000'000;
/// Largest picture read for its symbols (PictureLayout::ForReading) as JPEG (not progressive)
/// or 8-bit PNG (grey or RGB, opaque, not interlaced): 256 megapixels, as phones take them. One
/// over kMaxPicturePixels is reduced while it loads, to half its width and height (a JPEG by
/// libjpeg's scaled decoding, a PNG's pixels each the mean of two by two), so that the picture
/// held stays within kMaxPicturePixels.
inline constexpr std::int64_t kMaxReducedPicturePixels = std::int64_t{256} * 1024 * 1024;
/// Largest picture file accepted, from standard input too: every pixel of the largest picture
/// stored uncompressed at 16 bits per channel with alpha, and a megabyte for headers.
inline constexpr std::int64_t kMaxPictureFileBytes =
    kMaxPicturePixels * 8 + (std::int64_t{1} << 20);

/// A decoded picture: opaque RGB, one 0xFFRRGGBB word a pixel, row after row without padding,
/// transparency flattened over white; or, when grey levels were asked for and every pixel is
/// grey (red = green = blue), those levels, one byte a pixel.
struct DecodedPicture {
    std::unique_ptr<std::uint32_t[]> pixels;  ///< widthPx * heightPx words; null on failure
    std::unique_ptr<std::uint8_t[]> grey;     ///< widthPx * heightPx levels, in pixels' place
    int widthPx = 0;
    int heightPx = 0;
    /// Each pixel stands for reduction x reduction pixels of the file's picture (1, or 2 for
    /// a picture over kMaxPicturePixels reduced while it loaded).
    int reduction = 1;
    PictureError error = PictureError::None;
    std::string detail;  ///< the decoder's own words, when it gave any (UTF-8)
    bool ok() const { return error == PictureError::None; }
    /// The RGB pixels (pixels), and the grey levels (grey), as views: empty when absent.
    RgbView ColourView() const {
        return {pixels.get(), widthPx, heightPx, std::ptrdiff_t{widthPx} * 4};
    }
    LumaView GreyView() const { return {grey.get(), widthPx, heightPx, widthPx}; }
};

/// The picture formats read here, by their contents.
enum class PictureFormat { Other, Png, Jpeg, Bmp, Gif, Tiff, Webp, Pnm };

/// How a decoded picture is held: always as RGB pixels within kMaxPicturePixels, or, for
/// reading its symbols, as grey levels where it is grey (PNG, JPEG and BMP; the other formats
/// give RGB pixels) and reduced while it loads when it is larger (see
/// kMaxReducedPicturePixels).
enum class PictureLayout { Rgb, ForReading };

/// While one lives on a thread, the data decoded on that thread is a file mapped read only
/// (MappedBytes, picture_file.h): the decoders give its pages back to the system once they
/// have read them, so that the file's bytes do not stay in memory beside its picture.
class MappedFileDecoding {
  public:
    MappedFileDecoding();
    ~MappedFileDecoding();
    MappedFileDecoding(const MappedFileDecoding&) = delete;
    MappedFileDecoding& operator=(const MappedFileDecoding&) = delete;

  private:
    bool m_before;
};

/// The number of pixels the first bytes of a PNG, BMP or GIF file say its picture has (its
/// header, not checked against the rest); 0 for another format or a header cut short. A
/// measure of how much work reading the file will be, before it is read.
std::int64_t PixelsClaimed(std::span<const std::uint8_t> head);

/// The format whose signature `data` starts with; Other for any format not read here.
PictureFormat FormatOf(std::span<const std::uint8_t> data);

/// Decodes a picture (FormatOf(data) != Other; of a TIFF, its first page) held in memory,
/// checking its size before decoding so that a decompression bomb is refused, and refusing
/// data cut short. Nothing is printed, nothing is kept on failure, and pictures decode on
/// many threads at once.
DecodedPicture DecodePicture(std::span<const std::uint8_t> data,
                             PictureLayout layout = PictureLayout::Rgb);

}  // namespace tarvelon
