#include <png.h>

#include <bit>
#include <cstring>
#include <memory>
#include <vector>

#include "picture/decoder_support.h"

namespace tarvelon::picture_detail {
namespace {

// After the last row libpng inflates whatever compressed data follows it, to check the
// stream's end: a few kilobytes may inflate to gigabytes that no pixel needs. So rows are
// counted as libpng hands them over, and once the last is in, reading ends at libpng's next
// request for data.
struct PngSource {
    const std::uint8_t* at;
    std::size_t left;
    std::uint64_t rowsLeft = 0;  // rows of the image (of every pass) still to come
    bool imageRead = false;
};

[[noreturn]] void ImageRead(png_structp png) { png_longjmp(png, 2); }

void ReadFromMemory(png_structp png, png_bytep out, std::size_t count) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (source->imageRead) ImageRead(png);
    if (count > source->left) png_error(png, "data ends early");
    std::memcpy(out, source->at, count);
    source->at += count;
    source->left -= count;
}

// libpng's complaints are not the user's business: a failure is reported in the loader's
// own words, and warnings (a damaged ancillary chunk, say) change nothing that is read.
[[noreturn]] void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnWarning(png_structp, png_const_charp) {}

struct PngReader {
    png_structp png = nullptr;
    png_infop info = nullptr;
    PngReader() {
        png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, &OnError, &OnWarning);
        if (png) info = png_create_info_struct(png);
    }
    ~PngReader() { png_destroy_read_struct(&png, &info, nullptr); }
    PngReader(const PngReader&) = delete;
    PngReader& operator=(const PngReader&) = delete;
};

// Called for each row libpng reads from the data, before it is stored.
void CountRow(png_structp png, png_row_infop, png_bytep) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (source->rowsLeft > 0 && --source->rowsLeft == 0) source->imageRead = true;
}

// The rows the data holds: with interlacing, those of each pass that has pixels.
std::uint64_t StoredRows(png_uint_32 width, png_uint_32 height, bool interlaced) {
    if (!interlaced) return height;
    std::uint64_t rows = 0;
    for (int pass = 0; pass < 7; ++pass) {
        if (PNG_PASS_COLS(width, pass) > 0) rows += PNG_PASS_ROWS(height, pass);
    }
    return rows;
}

// How the rows read become pixels, after the reading (which may end by longjmp).
enum class PngRows { RowByRow8, Direct8, Whole16, RowByRow16 };

// What the decode needs beyond libpng's own state, owned outside the frame that libpng may
// leave by longjmp, so that every buffer is freed whichever way it ends.
struct PngBuffers {
    DecodedPicture picture;
    std::unique_ptr<std::uint8_t[]> samples;  // 16-bit rows, before they become pixels
    std::vector<png_bytep> rows;
    PngRows kind = PngRows::RowByRow8;
    int channels = 3;
    bool alpha = false;
    bool wantGrey = false;  // row by row: grey levels while every row so far is grey
    // Row by row, a picture over kMaxPicturePixels read at half its width and height: each
    // sample the mean of two by two, summed here until the second row of each pair is in.
    bool reduced = false;
    png_uint_32 sourceWidth = 0, sourceHeight = 0;
    std::vector<std::uint16_t> sums;
    std::unique_ptr<std::uint8_t[]> means;
    png_uint_32 converted = 0;  // rows made pixels, row by row
};

enum class PngOutcome { Decoded, Failed, TooLarge };

// 16-bit samples, big-endian, three or four to a pixel, as opaque pixels.
void Convert16(const std::uint8_t* in, std::uint32_t* out, int widthPx, bool alpha) {
    const auto sample = [](const std::uint8_t* at) { return unsigned(at[0]) << 8 | at[1]; };
    for (int x = 0; x < widthPx; ++x) {
        const unsigned r = sample(in), g = sample(in + 2), b = sample(in + 4);
        if (alpha) {
            const unsigned a = sample(in + 6);
            out[x] = Rgb(OverWhite16(r, a), OverWhite16(g, a), OverWhite16(b, a));
            in += 8;
        } else {
            out[x] = Rgb(To8(r), To8(g), To8(b));
            in += 6;
        }
    }
}

// 8-bit pixels stored as blue, green, red, alpha (a 32-bit word on a little-endian machine),
// made opaque in place.
void Flatten8(std::uint32_t* pixels, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t p = pixels[i];
        const unsigned a = p >> 24;
        pixels[i] = Rgb(OverWhite8((p >> 16) & 0xFF, a), OverWhite8((p >> 8) & 0xFF, a),
                        OverWhite8(p & 0xFF, a));
    }
}

// 8-bit grey samples as opaque pixels.
void WidenGrey8(const std::uint8_t* in, std::uint32_t* out, int widthPx) {
    for (int x = 0; x < widthPx; ++x) out[x] = 0xFF000000u | std::uint32_t{in[x]} * 0x010101u;
}

// 8-bit red, green and blue samples as opaque pixels. Four pixels are three little-endian
// words, r0 g0 b0 r1 | g1 b1 r2 g2 | b2 r3 g3 b3: each pixel is the byte-reversed word of its
// three samples.
void WidenRgb8(const std::uint8_t* in, std::uint32_t* out, int widthPx) {
    static_assert(std::endian::native == std::endian::little);
    int x = 0;
    for (; x + 4 <= widthPx; x += 4, in += 12) {
        std::uint32_t w0, w1, w2;
        std::memcpy(&w0, in, 4);
        std::memcpy(&w1, in + 4, 4);
        std::memcpy(&w2, in + 8, 4);
        out[x] = 0xFF000000u | __builtin_bswap32(w0) >> 8;
        out[x + 1] = 0xFF000000u | __builtin_bswap32(w0 >> 24 | w1 << 8) >> 8;
        out[x + 2] = 0xFF000000u | __builtin_bswap32(w1 >> 16 | w2 << 16) >> 8;
        out[x + 3] = 0xFF000000u | (__builtin_bswap32(w2) & 0x00FFFFFFu);
    }
    for (; x < widthPx; ++x, in += 3) out[x] = Rgb(in[0], in[1], in[2]);
}

// 8-bit red, green and blue samples as grey levels; false when a pixel is not grey.
bool GreyRgb8(const std::uint8_t* in, std::uint8_t* grey, int widthPx) {
    unsigned notGrey = 0;
    for (int x = 0; x < widthPx; ++x, in += 3) {
        notGrey |= unsigned(in[0] ^ in[1]) | unsigned(in[0] ^ in[2]);
        grey[x] = in[0];
    }
    return notGrey == 0;
}

bool ConvertSamples(PngBuffers& buffers, const std::uint8_t* samples, png_uint_32 y);

// Row y of the file, just read into the samples, as pixels (once both rows of its pair are
// in, when the picture is reduced); false when memory runs out.
bool ConvertRow(PngBuffers& buffers, png_uint_32 y) {
    if (!buffers.reduced) {
        if (!ConvertSamples(buffers, buffers.samples.get(), y)) return false;
        buffers.converted = y + 1;
        return true;
    }
    const int channels = buffers.channels;
    const png_uint_32 width = buffers.sourceWidth;
    std::uint16_t* const sums = buffers.sums.data();
    const std::uint8_t* in = buffers.samples.get();
    for (png_uint_32 x = 0; x < width; ++x)
        for (int c = 0; c < channels; ++c) sums[(x / 2) * channels + c] += in[x * channels + c];
    buffers.converted = y + 1;
    if (y % 2 == 0 && y + 1 < buffers.sourceHeight) return true;
    const unsigned rows = y % 2 == 0 ? 1 : 2;
    const std::size_t outWidth = std::size_t(buffers.picture.widthPx);
    for (std::size_t x = 0; x < outWidth; ++x) {
        const unsigned count = rows * (2 * x + 1 < width ? 2 : 1);
        for (int c = 0; c < channels; ++c) {
            std::uint16_t& sum = sums[x * channels + c];
            buffers.means[x * channels + c] = std::uint8_t((sum + count / 2) / count);
            sum = 0;
        }
    }
    return ConvertSamples(buffers, buffers.means.get(), y / 2);
}

// A row of samples (the file's, or the means of a reduced picture's pair) as row y of the
// picture; false when memory runs out.
bool ConvertSamples(PngBuffers& buffers, const std::uint8_t* samples, png_uint_32 y) {
    const int width = buffers.picture.widthPx;
    if (buffers.picture.grey) {
        std::uint8_t* const grey =
            buffers.picture.grey.get() + std::size_t(y) * std::size_t(width);
        if (buffers.channels == 1) {
            std::memcpy(grey, samples, std::size_t(width));
            return true;
        }
        if (GreyRgb8(samples, grey, width)) {
            return true;
        }
        // The first row in colour: the picture becomes pixels, the rows before it widened.
        if (!WidenToRgb(buffers.picture, 0, int(y))) return false;
    }
    std::uint32_t* const out = buffers.picture.pixels.get() + std::size_t(y) * std::size_t(width);
    if (buffers.kind == PngRows::RowByRow16) {
        Convert16(samples, out, width, buffers.alpha);
    } else if (buffers.channels == 1) {
        WidenGrey8(samples, out, width);
    } else {
        WidenRgb8(samples, out, width);
    }
    return true;
}

// Only trivially destructible locals live here: libpng leaves by longjmp on any failure, and
// once the last row is in (ImageRead).
PngOutcome ReadPng(PngReader& reader, PngSource& source, PngBuffers& buffers) {
    png_structp png = reader.png;
    png_infop info = reader.info;
    if (setjmp(png_jmpbuf(png))) return source.imageRead ? PngOutcome::Decoded : PngOutcome::Failed;
    png_set_read_fn(png, &source, &ReadFromMemory);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const bool over = TooLarge(width, height);
    if (over && !(buffers.wantGrey && Reducible(width, height))) return PngOutcome::TooLarge;
    source.rowsLeft = StoredRows(width, height,
                                 png_get_interlace_type(png, info) != PNG_INTERLACE_NONE);
    png_set_read_user_transform_fn(png, &CountRow);
    const int depth = png_get_bit_depth(png, info);
    const int colourType = png_get_color_type(png, info);
    const int channels = colourType == PNG_COLOR_TYPE_GRAY ? 1 : 3;
    // Grey of fewer bits, as drawings without text are, is 8-bit grey once libpng expands
    // it: the same levels as its expansion to RGB has.
    const bool lowGrey = buffers.wantGrey && colourType == PNG_COLOR_TYPE_GRAY && depth < 8;
    if ((depth == 8 || lowGrey) && !png_get_valid(png, info, PNG_INFO_tRNS) &&
        (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_RGB) &&
        png_get_interlace_type(png, info) == PNG_INTERLACE_NONE) {
        // The commonest scans and photos, 8-bit grey or RGB without transparency: each row
        // is read as the file holds it and widened here, many pixels at a time, which gives
        // the same pixels as libpng's expansion, made a pixel at a time and then copied.
        if (lowGrey) png_set_expand_gray_1_2_4_to_8(png);
        png_read_update_info(png, info);
        const int outWidth = int(over ? (width + 1) / 2 : width);
        const int outHeight = int(over ? (height + 1) / 2 : height);
        buffers.picture = buffers.wantGrey ? BlankGrey(outWidth, outHeight)
                                           : Blank(outWidth, outHeight);
        if (over) {
            buffers.reduced = true;
            buffers.picture.reduction = 2;
            buffers.sourceWidth = width;
            buffers.sourceHeight = height;
            buffers.sums.assign(std::size_t(outWidth) * std::size_t(channels), 0);
            buffers.means.reset(new (std::nothrow)
                                    std::uint8_t[std::size_t(outWidth) * std::size_t(channels)]);
            if (!buffers.means) return PngOutcome::Failed;
        }
        buffers.samples.reset(new (std::nothrow) std::uint8_t[png_get_rowbytes(png, info)]);
        if ((!buffers.picture.pixels && !buffers.picture.grey) || !buffers.samples)
            return PngOutcome::Failed;
        buffers.kind = PngRows::RowByRow8;
        buffers.channels = channels;
        for (png_uint_32 y = 0; y < height; ++y) {
            png_read_row(png, buffers.samples.get(), nullptr);
            if (!ConvertRow(buffers, y)) return PngOutcome::Failed;
        }
        png_read_end(png, nullptr);
        return PngOutcome::Decoded;
    }
    if (over) return PngOutcome::TooLarge;
    // Every colour type as 8- or 16-bit RGB, with alpha where the file has any transparency.
    png_set_expand(png);
    png_set_gray_to_rgb(png);
    if (depth < 16) {
        png_set_bgr(png);
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    }
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const bool alpha = (png_get_color_type(png, info) & PNG_COLOR_MASK_ALPHA) != 0;
    const std::size_t rowBytes = png_get_rowbytes(png, info);

    buffers.picture = Blank(int(width), int(height));
    std::uint32_t* const pixels = buffers.picture.pixels.get();
    if (!pixels) return PngOutcome::Failed;
    buffers.alpha = alpha;
    buffers.kind = depth < 16 ? PngRows::Direct8 : passes > 1 ? PngRows::Whole16 : PngRows::RowByRow16;
    if (depth < 16) {
        // Rows decode straight into the picture, four bytes a pixel.
        if (passes > 1) {
            buffers.rows.resize(height);
            for (png_uint_32 y = 0; y < height; ++y)
                buffers.rows[y] = reinterpret_cast<png_bytep>(pixels + std::size_t(y) * width);
            png_read_image(png, buffers.rows.data());
        } else {
            for (png_uint_32 y = 0; y < height; ++y)
                png_read_row(png, reinterpret_cast<png_bytep>(pixels + std::size_t(y) * width),
                             nullptr);
        }
    } else if (passes > 1) {
        // Each pass fills a part of every row: the whole picture's samples are kept until the
        // last.
        buffers.samples.reset(new (std::nothrow) std::uint8_t[rowBytes * height]);
        if (!buffers.samples) return PngOutcome::Failed;
        buffers.rows.resize(height);
        for (png_uint_32 y = 0; y < height; ++y)
            buffers.rows[y] = buffers.samples.get() + rowBytes * y;
        png_read_image(png, buffers.rows.data());
    } else {
        buffers.samples.reset(new (std::nothrow) std::uint8_t[rowBytes]);
        if (!buffers.samples) return PngOutcome::Failed;
        for (png_uint_32 y = 0; y < height; ++y) {
            png_read_row(png, buffers.samples.get(), nullptr);
            if (!ConvertRow(buffers, y)) return PngOutcome::Failed;
        }
    }
    png_read_end(png, nullptr);
    return PngOutcome::Decoded;
}

// The rows read, made pixels: the row read last where they are made row by row (the reading
// may have ended inside libpng once it was in), or all of them; false when memory runs out.
bool FinishRows(PngBuffers& buffers) {
    DecodedPicture& picture = buffers.picture;
    std::uint32_t* const pixels = picture.pixels.get();
    const int width = picture.widthPx;
    const int height = picture.heightPx;
    switch (buffers.kind) {
        case PngRows::RowByRow8:
        case PngRows::RowByRow16:
            if (buffers.converted + 1 ==
                (buffers.reduced ? buffers.sourceHeight : png_uint_32(height)))
                return ConvertRow(buffers, buffers.converted);
            break;
        case PngRows::Direct8:
            if (buffers.alpha) Flatten8(pixels, std::size_t(width) * std::size_t(height));
            break;
        case PngRows::Whole16:
            for (int y = 0; y < height; ++y)
                Convert16(buffers.rows[std::size_t(y)], pixels + std::size_t(y) * std::size_t(width),
                          width, buffers.alpha);
            break;
    }
    return true;
}

// Whether the chunks, from the first, follow each other to the end chunk, as libpng's reading
// to the end checks it: where that reading is cut short after the last row.
bool ChunksReachTheEnd(std::span<const std::uint8_t> data) {
    constexpr std::uint8_t kEnd[] = {'I', 'E', 'N', 'D'};
    std::size_t at = 8;  // after the signature
    while (at + 12 <= data.size()) {
        const std::uint32_t length = std::uint32_t(data[at]) << 24 | std::uint32_t(data[at + 1]) << 16 |
                                     std::uint32_t(data[at + 2]) << 8 | data[at + 3];
        if (length > 0x7FFFFFFFu || data.size() - at - 12 < length) return false;
        if (std::memcmp(data.data() + at + 4, kEnd, 4) == 0) return true;
        at += 12 + std::size_t(length);
    }
    return false;
}

// libpng refuses a PNG over its row and column limits before its size is known, which would
// read as a corrupt file; the size is taken from the header here.
DecodedPicture CheckPng(std::span<const std::uint8_t> data, bool forReading) {
    constexpr std::size_t kSizeAt = 16;  // after the signature and the header's length and type
    if (data.size() < kSizeAt + 8) return Truncated();
    const auto big32 = [&](std::size_t at) {
        return std::int64_t{data[at]} << 24 | std::int64_t{data[at + 1]} << 16 |
               std::int64_t{data[at + 2]} << 8 | std::int64_t{data[at + 3]};
    };
    const std::int64_t width = big32(kSizeAt), height = big32(kSizeAt + 4);
    if (!TooLarge(width, height) || (forReading && Reducible(width, height))) return {};
    return TooLargeFailure(width, height, forReading ? kMaxReducedPicturePixels : kMaxPicturePixels);
}

}  // namespace

DecodedPicture DecodePng(std::span<const std::uint8_t> data, PictureLayout layout) {
    if (DecodedPicture checked = CheckPng(data, layout == PictureLayout::ForReading);
        !checked.ok())
        return checked;
    PngReader reader;
    if (!reader.info) return Failure(PictureError::Corrupt, kUnreadableData);
    PngSource source{data.data(), data.size()};
    PngBuffers buffers;
    buffers.wantGrey = layout == PictureLayout::ForReading;
    switch (ReadPng(reader, source, buffers)) {
        case PngOutcome::Decoded:
            if (source.imageRead && !ChunksReachTheEnd(data)) break;
            if (!FinishRows(buffers)) break;
            return std::move(buffers.picture);
        case PngOutcome::TooLarge:
            return TooLargeFailure(png_get_image_width(reader.png, reader.info),
                                   png_get_image_height(reader.png, reader.info));
        case PngOutcome::Failed:
            break;
    }
    return Failure(PictureError::Corrupt, kUnreadableData);
}

}  // namespace tarvelon::picture_detail
