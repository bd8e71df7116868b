/*
 * Recognises a picture by its leading bytes, estimates its pixel count from its header, and hands
 * it to the decoder for its format. FormatOf is the single test of format: PixelsClaimed uses it
 * to choose which header fields to read, and DecodePicture to choose a decoder. The functions here
 * keep no state between calls, so neither needs the other to run first.
 */
#include "picture/picture_decoder.h"

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <new>
#include <string_view>

#include "picture/decoder_support.h"

namespace tarvelon {

PictureFormat FormatOf(std::span<const std::uint8_t> data) {
    // The length is checked before any byte is compared, so data shorter than a mark, even empty,
    // simply does not match.
    const auto at = [&](std::size_t from, std::string_view mark) {
        return data.size() >= from + mark.size() &&
               std::equal(mark.begin(), mark.end(), data.begin() + std::ptrdiff_t(from),
                          [](char m, std::uint8_t d) { return std::uint8_t(m) == d; });
    };
    using namespace std::string_view_literals;
    if (at(0, "\x89PNG\r\n\x1A\n"sv)) return PictureFormat::Png;
    if (at(0, "\xFF\xD8"sv)) return PictureFormat::Jpeg;
    if (at(0, "BM"sv)) return PictureFormat::Bmp;
    if (at(0, "GIF87a"sv) || at(0, "GIF89a"sv)) return PictureFormat::Gif;
    // The sv suffix keeps the zero bytes inside these marks; as plain C strings they would end at
    // the zero.
    if (at(0, "II*\0"sv) || at(0, "MM\0*"sv) || at(0, "II+\0"sv) || at(0, "MM\0+"sv))
        return PictureFormat::Tiff;
    // RIFF also holds sound and video, so the type at byte 8 decides; bytes 4 to 7 are a length
    // that varies.
    if (at(0, "RIFF"sv) && at(8, "WEBP"sv)) return PictureFormat::Webp;
    // PBM, PGM and PPM, plain and raw: "P1" to "P6", then white space or a comment.
    if (data.size() >= 3 && data[0] == 'P' && data[1] >= '1' && data[1] <= '6' &&
        std::string_view(" \t\n\r\v\f#").find(char(data[2])) != std::string_view::npos)
        return PictureFormat::Pnm;
    return PictureFormat::Other;
}

std::int64_t PixelsClaimed(std::span<const std::uint8_t> head) {
    // Neither reader checks bounds: each case below compares head.size() first.
    const auto le = [&](std::size_t at, int bytes) {
        std::uint32_t value = 0;
        // Highest byte first: the bytes 80 02 (hex) give 2, then 2 * 256 + 128 = 640.
        for (int k = bytes - 1; k >= 0; --k) value = value << 8 | head[at + std::size_t(k)];
        return std::int64_t{value};
    };
    const auto be32 = [&](std::size_t at) {
        return std::int64_t{std::uint32_t(head[at]) << 24 | std::uint32_t(head[at + 1]) << 16 |
                            std::uint32_t(head[at + 2]) << 8 | head[at + 3]};
    };
    switch (FormatOf(head)) {
        case PictureFormat::Png:  // IHDR first: width and height at 16 and 20, big-endian
            // (each at most 2^31 - 1 in a valid file; kept there so the product cannot overflow)
            return head.size() >= 24 ? std::min<std::int64_t>(be32(16), INT32_MAX) *
                                           std::min<std::int64_t>(be32(20), INT32_MAX)
                                     : 0;
        case PictureFormat::Bmp:
            // The sign marks the row order, so only magnitudes count: a height stored as FFFFFE20
            // is -480 and gives 480. Widening before abs keeps the lowest 32-bit value
            // representable.
            if (head.size() >= 26 && le(14, 4) >= 40)  // Windows: 32-bit width and height
                return std::abs(std::int64_t(std::int32_t(le(18, 4)))) *
                       std::abs(std::int64_t(std::int32_t(le(22, 4))));
            return head.size() >= 22 ? le(18, 2) * le(20, 2) : 0;  // OS/2: 16-bit
        case PictureFormat::Gif:  // the logical screen
            return head.size() >= 10 ? le(6, 2) * le(8, 2) : 0;
        default:
            return 0;
    }
}

DecodedPicture DecodePicture(std::span<const std::uint8_t> data, PictureLayout layout) {
    using namespace picture_detail;
    // Comes before the format is looked at, so oversized data of any kind reports TooLarge;
    // exactly the limit passes.
    if (std::int64_t(data.size()) > kMaxPictureFileBytes) {
        return Failure(PictureError::TooLarge,
                       "more than " + std::to_string(kMaxPictureFileBytes >> 20) + " MB");
    }
    switch (FormatOf(data)) {
        case PictureFormat::Png:
            return DecodePng(data, layout);
        case PictureFormat::Jpeg:
            return DecodeJpeg(data, layout);
        case PictureFormat::Bmp:
            return DecodeBmp(data, layout);
        case PictureFormat::Gif:
            return DecodeGif(data);
        case PictureFormat::Tiff:
            return DecodeTiff(data);
        case PictureFormat::Webp:
            return DecodeWebp(data);
        case PictureFormat::Pnm:
            return DecodePnm(data);
        // Named instead of a default, so that a compiler checking enum switches can point out a
        // format added without a case.
        case PictureFormat::Other:
            break;
    }
    return Failure(PictureError::NotAPicture);
}

}  // namespace tarvelon
