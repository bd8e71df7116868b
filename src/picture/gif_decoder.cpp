#include <gif_lib.h>

#include <cstring>
#include <vector>

#include "picture/decoder_support.h"

// The first frame of a GIF through giflib, on the logical screen as Qt's reader lays it out:
// a frame that does not cover the screen is put where it belongs over the background colour
// (or transparency, which reads as white), and transparent pixels are white.
namespace tarvelon::picture_detail {
namespace {

// LZW codes of 12 bits stand for at most 4096 pixels each, under 2731 pixels a byte: a header
// that claims more than that of its data is refused before anything is decoded.
constexpr std::int64_t kPixelsPerByte = 4096;
constexpr std::size_t kHeaderBytes = 13;  // signature, screen size, flags, background, aspect

struct GifSource {
    std::span<const std::uint8_t> data;
    std::size_t at = 0;
};

int ReadFromMemory(GifFileType* gif, GifByteType* out, int count) {
    auto* source = static_cast<GifSource*>(gif->UserData);
    const std::size_t n = std::min<std::size_t>(std::size_t(count), source->data.size() - source->at);
    std::memcpy(out, source->data.data() + source->at, n);
    source->at += n;
    return int(n);
}

std::uint32_t U16(std::span<const std::uint8_t> data, std::size_t at) {
    return data[at] | std::uint32_t(data[at + 1]) << 8;
}

DecodedPicture ClaimsTooMuch(std::int64_t w, std::int64_t h, std::size_t bytes) {
    if (w * h <= kPixelsPerByte * std::int64_t(bytes)) return {};
    return Failure(PictureError::TooLarge, std::to_string(w) + " x " + std::to_string(h) +
                                               " pixels claimed by " + std::to_string(bytes) +
                                               " bytes of data");
}

// A GIF that ends before its trailer is cut short, whatever giflib made of its first frame;
// and no frame may claim more pixels than its data could hold.
DecodedPicture CheckBlocks(std::span<const std::uint8_t> data) {
    const std::size_t size = data.size();
    if (size < kHeaderBytes) return Truncated();
    if (DecodedPicture claim = ClaimsTooMuch(U16(data, 6), U16(data, 8), size); !claim.ok())
        return claim;
    const auto colourTableBytes = [](std::uint8_t flags) -> std::size_t {
        return (flags & 0x80) ? 3 * (std::size_t{2} << (flags & 0x07)) : 0;
    };
    std::size_t at = kHeaderBytes + colourTableBytes(data[10]);
    const auto skipSubBlocks = [&] {
        for (;;) {
            if (at >= size) return false;
            const std::uint8_t length = data[at++];
            if (length == 0) return true;
            at += length;
        }
    };
    for (;;) {
        if (at >= size) return Truncated();
        const std::uint8_t block = data[at++];
        if (block == 0x3B) return {};  // trailer
        if (block == 0x21) {           // extension: label, then sub-blocks
            ++at;
            if (!skipSubBlocks()) return Truncated();
        } else if (block == 0x2C) {  // frame: position, size, flags, colours, LZW data
            if (at + 9 > size) return Truncated();
            if (DecodedPicture claim = ClaimsTooMuch(U16(data, at + 4), U16(data, at + 6), size);
                !claim.ok())
                return claim;
            at += 9 + colourTableBytes(data[at + 8]) + 1;  // + 1: the LZW code size
            if (!skipSubBlocks()) return Truncated();
        } else {
            return Failure(PictureError::Corrupt, "unknown block");
        }
    }
}

struct GifFile {
    GifFileType* gif = nullptr;
    ~GifFile() {
        if (gif) DGifCloseFile(gif, nullptr);
    }
};

}  // namespace

DecodedPicture DecodeGif(std::span<const std::uint8_t> data) {
    if (DecodedPicture checked = CheckBlocks(data); !checked.ok()) return checked;
    GifSource source{data};
    GifFile file;
    int error = 0;
    file.gif = DGifOpen(&source, &ReadFromMemory, &error);
    if (!file.gif) return Failure(PictureError::Corrupt, kUnreadableData);
    GifFileType* gif = file.gif;
    int screenW = gif->SWidth, screenH = gif->SHeight;
    int transparentIndex = -1;
    for (;;) {
        GifRecordType record;
        if (DGifGetRecordType(gif, &record) == GIF_ERROR || record == TERMINATE_RECORD_TYPE)
            return Failure(PictureError::Corrupt, kUnreadableData);
        if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif, &code, &block) == GIF_ERROR)
                return Failure(PictureError::Corrupt, kUnreadableData);
            // A graphic control block: flags, delay (2 bytes), transparent index.
            if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4)
                transparentIndex = (block[1] & 1) ? block[4] : -1;
            while (block) {
                if (DGifGetExtensionNext(gif, &block) == GIF_ERROR)
                    return Failure(PictureError::Corrupt, kUnreadableData);
            }
            continue;
        }
        if (record != IMAGE_DESC_RECORD_TYPE) continue;
        if (DGifGetImageDesc(gif) == GIF_ERROR) return Failure(PictureError::Corrupt, kUnreadableData);
        break;
    }
    const GifImageDesc& frame = gif->Image;
    int left = frame.Left, top = frame.Top, w = frame.Width, h = frame.Height;
    if (screenW <= 0 || screenH <= 0) {
        screenW = w;
        screenH = h;
    }
    if (screenW <= 0 || screenH <= 0) return Failure(PictureError::Corrupt, kUnreadableData);
    if (TooLarge(screenW, screenH)) return TooLargeFailure(screenW, screenH);
    // A frame that overhangs the screen is moved in, or cut, as Qt does.
    if (left >= screenW) left = std::max(0, screenW - 1);
    if (top >= screenH) top = std::max(0, screenH - 1);
    if (left + w >= screenW) {
        if (w <= screenW) left = screenW - w;
        else w = screenW - left;
    }
    if (top + h >= screenH) {
        if (h <= screenH) top = screenH - h;
        else h = screenH - top;
    }

    const ColorMapObject* map = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
    std::uint32_t colours[256];
    for (int i = 0; i < 256; ++i) colours[i] = Rgb(0, 0, 0);
    if (map) {
        for (int i = 0; i < std::min(map->ColorCount, 256); ++i)
            colours[i] = Rgb(map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue);
    }
    const std::uint32_t kWhite = Rgb(255, 255, 255);
    if (transparentIndex >= 0) colours[transparentIndex] = kWhite;

    DecodedPicture picture = Blank(screenW, screenH);
    if (!picture.pixels) return TooLargeFailure(screenW, screenH);
    std::uint32_t* pixels = picture.pixels.get();
    // Outside the frame: transparency, or the background colour where the screen has one.
    std::uint32_t outside = Rgb(0, 0, 0);
    if (transparentIndex >= 0) outside = kWhite;
    else if (gif->SColorMap) outside = colours[gif->SBackGroundColor & 0xFF];
    std::fill(pixels, pixels + std::size_t(screenW) * screenH, outside);

    std::vector<GifPixelType> line(std::size_t(std::max(frame.Width, 1)));
    const auto putRow = [&](int row) {
        if (row >= h) return;
        std::uint32_t* out = pixels + std::size_t(top + row) * screenW + left;
        for (int x = 0; x < w; ++x) out[x] = colours[line[std::size_t(x)]];
    };
    if (frame.Interlace) {
        static constexpr int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass) {
            for (int row = kStart[pass]; row < frame.Height; row += kStep[pass]) {
                if (DGifGetLine(gif, line.data(), frame.Width) == GIF_ERROR) return Truncated();
                putRow(row);
            }
        }
    } else {
        for (int row = 0; row < frame.Height; ++row) {
            if (DGifGetLine(gif, line.data(), frame.Width) == GIF_ERROR) return Truncated();
            putRow(row);
        }
    }
    return picture;
}

}  // namespace tarvelon::picture_detail
