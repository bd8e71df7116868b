/*
 * Decodes into one canvas-sized buffer. The header gives the canvas size, the demuxer finds an
 * animation's first frame, and that frame or the still picture is decoded straight into its place.
 * A last pass then blends the pixels that aren't opaque over white in the same buffer.
 */
#include <webp/decode.h>
#include <webp/demux.h>

#include "picture/decoder_support.h"

// WebP through libwebp: a still picture, or the first frame of an animation, as 8-bit blue,
// green, red and alpha (one little-endian word a pixel) flattened over white.
namespace tarvelon::picture_detail {

DecodedPicture DecodeWebp(std::span<const std::uint8_t> data) {
    WebPBitstreamFeatures features;
    const VP8StatusCode status = WebPGetFeatures(data.data(), data.size(), &features);
    if (status == VP8_STATUS_NOT_ENOUGH_DATA) return Truncated();
    if (status != VP8_STATUS_OK) return Failure(PictureError::Corrupt, kUnreadableData);
    if (TooLarge(features.width, features.height))
        return TooLargeFailure(features.width, features.height);

    // An animation's first frame, placed on its canvas.
    WebPData whole{data.data(), data.size()};
    WebPDemuxer* demux = features.has_animation ? WebPDemux(&whole) : nullptr;
    WebPIterator frame{};
    std::span<const std::uint8_t> bits = data;
    int canvasW = features.width, canvasH = features.height, left = 0, top = 0;
    if (features.has_animation) {
        // Frame numbers start at 1; 0 would ask libwebp for the last frame.
        if (!demux || !WebPDemuxGetFrame(demux, 1, &frame)) {
            if (demux) WebPDemuxDelete(demux);
            return Failure(PictureError::Corrupt, kUnreadableData);
        }
        bits = {frame.fragment.bytes, frame.fragment.size};
        left = frame.x_offset;
        top = frame.y_offset;
    }
    // Each return from here on goes through done, which releases the iterator before the demuxer
    // it came from.
    const auto done = [&](DecodedPicture picture) {
        if (demux) {
            WebPDemuxReleaseIterator(&frame);
            WebPDemuxDelete(demux);
        }
        return picture;
    };

    int w = 0, h = 0;
    // The sums are 64-bit so that a large offset can't overflow past the check that keeps the
    // decoder's writes inside the canvas.
    if (!WebPGetInfo(bits.data(), bits.size(), &w, &h) || w <= 0 || h <= 0 ||
        left + std::int64_t{w} > canvasW || top + std::int64_t{h} > canvasH)
        return done(Failure(PictureError::Corrupt, kUnreadableData));
    DecodedPicture picture = Blank(canvasW, canvasH);
    if (!picture.pixels) return done(TooLargeFailure(canvasW, canvasH));
    std::uint32_t* pixels = picture.pixels.get();
    const bool placed = w != canvasW || h != canvasH;
    // Canvas outside a smaller frame starts with alpha 0, so the last pass turns it white.
    if (placed) std::fill(pixels, pixels + std::size_t(canvasW) * canvasH, 0u);
    std::uint8_t* into = reinterpret_cast<std::uint8_t*>(pixels + std::size_t(top) * canvasW + left);
    const std::size_t stride = std::size_t(canvasW) * 4;
    // The size ends at the frame's last pixel, not at a full stride: a 20x10 frame on a canvas 100
    // wide gets 400 * 9 + 80 = 3680 bytes.
    if (!WebPDecodeBGRAInto(bits.data(), bits.size(), into, stride * std::size_t(h - 1) + std::size_t(w) * 4,
                            int(stride))) {
        return done(Failure(PictureError::Corrupt, kUnreadableData));
    }
    for (std::size_t i = 0, n = std::size_t(canvasW) * canvasH; i < n; ++i) {
        const std::uint32_t p = pixels[i];
        const unsigned a = p >> 24;
        if (a != 255) {
            pixels[i] = Rgb(OverWhite8((p >> 16) & 0xFF, a), OverWhite8((p >> 8) & 0xFF, a),
                            OverWhite8(p & 0xFF, a));
        }
    }
    return done(std::move(picture));
}

}  // namespace tarvelon::picture_detail
