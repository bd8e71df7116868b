#include <bit>
#include <cstring>
#include <vector>

#include "picture/decoder_support.h"

// BMP is simple enough that no library is worth its start-up: the Windows and OS/2 headers,
// 1, 4, 8, 16, 24 and 32 bits a pixel, bit fields and both run-length codings, read into the
// same pixels as Qt's reader makes of them (its scaling of 5-bit channels included).
namespace tarvelon::picture_detail {
namespace {

constexpr std::uint32_t kOs2Header = 12, kWindowsHeader = 40, kV4Header = 108;
constexpr std::uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3;
constexpr std::size_t kFileHeaderBytes = 14;
// Runs of an RLE BMP cover at most 255 pixels per two bytes, so an encoder that writes runs
// stays under 128 pixels a byte; only skips reach further.
constexpr std::int64_t kRlePixelsPerByte = 256;

struct Reader {
    std::span<const std::uint8_t> data;
    std::uint32_t U16(std::size_t at) const { return data[at] | unsigned(data[at + 1]) << 8; }
    std::uint32_t U32(std::size_t at) const { return U16(at) | U16(at + 2) << 16; }
};

// A channel of a bit-field pixel: where it lies, and the factor that takes it to 8 bits the
// way Qt does (256 over the channel's range, so 5 bits go up to 248).
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    unsigned scale = 1;
    bool Set(std::uint32_t bits) {
        mask = bits;
        shift = 0;
        if (mask != 0)
            while (((mask >> shift) & 1) == 0) ++shift;
        const std::uint64_t range = std::uint64_t{mask >> shift} + 1;
        scale = unsigned(256 / range);
        return true;
    }
    unsigned Of(std::uint32_t pixel) const { return ((pixel & mask) >> shift) * scale; }
};

struct Header {
    std::uint32_t pixelOffset = 0, infoBytes = 0, compression = kRgb, coloursUsed = 0;
    std::int64_t widthPx = 0, heightPx = 0;
    unsigned bitsPerPixel = 0;
    bool topDown = false;
    Channel red, green, blue, alpha;
};

// Eight bits of run-length data, four bits each for RLE4, decoded into palette indices.
bool DecodeRuns(std::span<const std::uint8_t> data, std::size_t at, const Header& header,
                std::vector<std::uint8_t>& indices) {
    const std::int64_t w = header.widthPx, h = header.heightPx;
    const bool four = header.compression == kRle4;
    std::int64_t x = 0, y = 0;
    const auto put = [&](std::uint8_t index) {
        if (x < w && y < h) indices[std::size_t(y * w + x)] = index;
        ++x;
    };
    for (;;) {
        // Data that ends before the end-of-picture code and before the last row is cut short.
        if (at + 2 > data.size()) return y >= h;
        const std::uint8_t count = data[at], code = data[at + 1];
        at += 2;
        if (count > 0) {  // a run of count pixels
            for (unsigned i = 0; i < count; ++i)
                put(four ? std::uint8_t(i % 2 == 0 ? code >> 4 : code & 0x0F) : code);
        } else if (code == 0) {  // end of row
            x = 0;
            ++y;
        } else if (code == 1) {  // end of picture
            return true;
        } else if (code == 2) {  // skip right and down
            if (at + 2 > data.size()) return false;
            x += data[at];
            y += data[at + 1];
            at += 2;
        } else {  // code pixels as they are, padded to a whole 16-bit word
            const std::size_t bytes = four ? (code + 1u) / 2 : code;
            if (at + bytes > data.size()) return false;
            for (unsigned i = 0; i < code; ++i) {
                const std::uint8_t b = data[at + (four ? i / 2 : i)];
                put(four ? std::uint8_t(i % 2 == 0 ? b >> 4 : b & 0x0F) : b);
            }
            at += (bytes + 1) / 2 * 2;
        }
        if (y >= h) return true;
    }
}

// Each pixel's palette index in a row of 1, 4 or 8 bits a pixel, given to put(x, index).
template <typename Put>
void PaletteIndices(const std::uint8_t* in, int w, int bits, const Put& put) {
    switch (bits) {
        case 1:
            for (int x = 0; x < w; ++x) put(x, (in[x / 8] >> (7 - x % 8)) & 1);
            break;
        case 4:
            for (int x = 0; x < w; ++x) put(x, x % 2 == 0 ? in[x / 2] >> 4 : in[x / 2] & 0x0F);
            break;
        default:
            for (int x = 0; x < w; ++x) put(x, in[x]);
    }
}

}  // namespace

DecodedPicture DecodeBmp(std::span<const std::uint8_t> data, PictureLayout layout) {
    const Reader r{data};
    if (data.size() < kFileHeaderBytes + 12) return Truncated();
    Header header;
    header.pixelOffset = r.U32(10);
    header.infoBytes = r.U32(14);
    const std::size_t info = kFileHeaderBytes;
    if (header.infoBytes == kOs2Header) {
        header.widthPx = r.U16(info + 4);
        header.heightPx = r.U16(info + 6);
        if (r.U16(info + 8) != 1) return Failure(PictureError::Corrupt, kUnreadableData);
        header.bitsPerPixel = r.U16(info + 10);
    } else if (header.infoBytes >= kWindowsHeader) {
        if (data.size() < info + kWindowsHeader)
            return Failure(PictureError::Corrupt, "header cut short");
        header.widthPx = std::int32_t(r.U32(info + 4));
        header.heightPx = std::int32_t(r.U32(info + 8));
        if (r.U16(info + 12) != 1) return Failure(PictureError::Corrupt, kUnreadableData);
        header.bitsPerPixel = r.U16(info + 14);
        header.compression = r.U32(info + 16);
        header.coloursUsed = r.U32(info + 32);
    } else {
        return Failure(PictureError::Corrupt, kUnreadableData);
    }
    if (header.heightPx < 0) {
        header.heightPx = -header.heightPx;
        header.topDown = true;
    }
    if (header.widthPx < 0) header.widthPx = -header.widthPx;
    if (TooLarge(header.widthPx, header.heightPx))
        return TooLargeFailure(header.widthPx, header.heightPx);
    const unsigned bits = header.bitsPerPixel;
    const bool knownDepth = bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 ||
                            bits == 32;
    if (!knownDepth || header.compression > kBitFields ||
        (header.compression == kRle8 && bits != 8) || (header.compression == kRle4 && bits != 4) ||
        (header.compression == kBitFields && bits != 16 && bits != 32) ||
        header.widthPx == 0 || header.heightPx == 0)
        return Failure(PictureError::Corrupt, kUnreadableData);

    // The channels: bit fields after a Windows header, inside a V4 or V5 one, or the
    // defaults of 16, 24 and 32 bits.
    std::size_t afterHeader = info + header.infoBytes;
    if (header.compression == kBitFields) {
        std::size_t masksAt = info + kWindowsHeader;
        if (header.infoBytes == kWindowsHeader) afterHeader += 12;
        if (data.size() < masksAt + 12) return Failure(PictureError::Corrupt, "header cut short");
        header.red.Set(r.U32(masksAt));
        header.green.Set(r.U32(masksAt + 4));
        header.blue.Set(r.U32(masksAt + 8));
        if (header.infoBytes >= kV4Header && data.size() >= masksAt + 16)
            header.alpha.Set(r.U32(masksAt + 12));
    } else if (bits == 16) {
        header.red = {0x7C00, 7, 1};
        header.green = {0x03E0, 2, 1};
        header.blue = {0x001F, 0, 8};
    } else {
        header.red = {0x00FF0000, 16, 1};
        header.green = {0x0000FF00, 8, 1};
        header.blue = {0x000000FF, 0, 1};
    }
    const bool transparent = header.alpha.mask != 0;

    // The palette, three bytes an entry after an OS/2 header and four after any other.
    std::vector<std::uint32_t> palette;
    if (bits <= 8) {
        const std::uint32_t count = header.coloursUsed ? header.coloursUsed : 1u << bits;
        if (count > 256) return Failure(PictureError::Corrupt, kUnreadableData);
        const std::size_t entryBytes = header.infoBytes == kOs2Header ? 3 : 4;
        if (afterHeader + count * entryBytes >= data.size()) return Truncated();
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::size_t at = afterHeader + i * entryBytes;
            palette.push_back(Rgb(data[at + 2], data[at + 1], data[at]));
        }
        afterHeader += count * entryBytes;
        // Indices beyond the palette read as black.
        palette.resize(256, Rgb(0, 0, 0));
    }
    const std::size_t pixelsAt =
        header.pixelOffset > afterHeader ? header.pixelOffset : afterHeader;
    const int w = int(header.widthPx), h = int(header.heightPx);

    if (header.compression == kRle8 || header.compression == kRle4) {
        if (pixelsAt >= data.size()) return Truncated();
        const std::int64_t runBytes = std::int64_t(data.size() - pixelsAt);
        if (header.widthPx * header.heightPx > kRlePixelsPerByte * runBytes) {
            return Failure(PictureError::TooLarge,
                           std::to_string(w) + " x " + std::to_string(h) +
                               " pixels claimed by " + std::to_string(runBytes) +
                               " bytes of data");
        }
        std::vector<std::uint8_t> indices;
        try {
            indices.assign(std::size_t(w) * std::size_t(h), 0);
        } catch (const std::bad_alloc&) {
            return Failure(PictureError::TooLarge, std::to_string(w) + " x " + std::to_string(h));
        }
        if (!DecodeRuns(data, pixelsAt, header, indices)) return Truncated();
        DecodedPicture picture = Blank(w, h);
        if (!picture.pixels) return TooLargeFailure(w, h);
        // Runs go from the bottom row up.
        for (int y = 0; y < h; ++y) {
            std::uint32_t* out = picture.pixels.get() + std::size_t(h - 1 - y) * w;
            const std::uint8_t* in = indices.data() + std::size_t(y) * w;
            for (int x = 0; x < w; ++x) out[x] = palette[in[x]];
        }
        return picture;
    }

    const std::size_t rowBytes = (std::size_t(w) * bits + 31) / 32 * 4;
    if (pixelsAt > data.size() || (data.size() - pixelsAt) / rowBytes < std::size_t(h))
        return Failure(PictureError::Corrupt, "pixel data cut short");
    // Asked for grey, each row is made in a row of its own and kept as levels while every
    // row so far is grey; at the first that is not, the picture becomes pixels.
    DecodedPicture picture =
        layout == PictureLayout::ForReading ? BlankGrey(w, h) : Blank(w, h);
    if (!picture.pixels && !picture.grey) return TooLargeFailure(w, h);
    std::vector<std::uint32_t> greyRow(picture.grey ? std::size_t(w) : 0);
    // A palette of grey colours gives each index its level; a 24-bit row whose samples are
    // all grey is its blue samples. Both go straight to the levels.
    std::uint8_t levelOf[256] = {};
    bool greyPalette = bits <= 8;
    for (std::size_t i = 0; i < palette.size() && greyPalette; ++i) {
        const std::uint32_t p = palette[i];
        greyPalette = (p & 0xFFFFFF) == (p & 0xFF) * 0x010101u;
        levelOf[i] = std::uint8_t(p & 0xFF);
    }
    // The rows are read in the file's order; what is read is given back a few megabytes at
    // a time where the file is mapped.
    constexpr std::size_t kReleaseBytes = std::size_t{4} << 20;
    const std::uint8_t* released = data.data();
    for (int row = 0; row < h; ++row) {
        const std::uint8_t* in = data.data() + pixelsAt + std::size_t(row) * rowBytes;
        if (std::size_t(in - released) >= kReleaseBytes) {
            ReleaseRead(released, in);
            released = in;
        }
        const int y = header.topDown ? row : h - 1 - row;
        if (picture.grey && (bits == 24 || greyPalette)) {
            std::uint8_t* levels = picture.grey.get() + std::size_t(y) * std::size_t(w);
            if (bits == 24) {
                std::uint64_t notGrey = 0;
                int x = 0;
                // Eight pixels, 24 bytes, as three words at a time (little-endian: byte k of
                // a word at bits 8k): each pixel's byte against the next one, for the two
                // pairs inside each pixel, and every third byte a level.
                constexpr std::uint64_t kInsideA = 0xFFFF00FFFF00FFFFu;  // bytes 0-7 of 24
                constexpr std::uint64_t kInsideB = 0xFF00FFFF00FFFF00u;  // bytes 8-15
                constexpr std::uint64_t kInsideC = 0x00FFFF00FFFF00FFu;  // bytes 16-23
                for (; std::endian::native == std::endian::little && x + 8 <= w; x += 8) {
                    std::uint64_t a, b, c;
                    std::memcpy(&a, in + 3 * x, 8);
                    std::memcpy(&b, in + 3 * x + 8, 8);
                    std::memcpy(&c, in + 3 * x + 16, 8);
                    notGrey |= ((a ^ (a >> 8 | b << 56)) & kInsideA) |
                               ((b ^ (b >> 8 | c << 56)) & kInsideB) | ((c ^ (c >> 8)) & kInsideC);
                    const std::uint64_t eight =
                        (a & 0xFF) | (a >> 16 & 0xFF00) | (a >> 32 & 0xFF0000) |
                        (b << 16 & 0xFF000000) | (b & 0xFF00000000) | (b >> 16 & 0xFF0000000000) |
                        (c << 32 & 0xFF000000000000) | (c << 16 & 0xFF00000000000000);
                    std::memcpy(levels + x, &eight, 8);
                }
                for (; x < w; ++x) {
                    const unsigned blue = in[3 * x], green = in[3 * x + 1], red = in[3 * x + 2];
                    notGrey |= (blue ^ green) | (blue ^ red);
                    levels[x] = std::uint8_t(blue);
                }
                if (notGrey == 0) continue;
                // A colour pixel: the row is made again as pixels below.
            } else {
                PaletteIndices(in, w, bits, [&](int x, unsigned i) { levels[x] = levelOf[i]; });
                continue;
            }
        }
        std::uint32_t* out =
            picture.grey ? greyRow.data() : picture.pixels.get() + std::size_t(y) * w;
        switch (bits) {
            case 1:
            case 4:
            case 8:
                PaletteIndices(in, w, bits, [&](int x, unsigned i) { out[x] = palette[i]; });
                break;
            case 24:
                for (int x = 0; x < w; ++x, in += 3) out[x] = Rgb(in[2], in[1], in[0]);
                break;
            default: {
                const std::size_t bytes = bits / 8;
                for (int x = 0; x < w; ++x, in += bytes) {
                    std::uint32_t p = in[0] | unsigned(in[1]) << 8;
                    if (bytes == 4) p |= unsigned(in[2]) << 16 | std::uint32_t(in[3]) << 24;
                    const unsigned red = header.red.Of(p), green = header.green.Of(p),
                                   blue = header.blue.Of(p);
                    if (transparent) {
                        const unsigned a = header.alpha.Of(p);
                        out[x] = Rgb(OverWhite8(red, a), OverWhite8(green, a), OverWhite8(blue, a));
                    } else {
                        out[x] = Rgb(red & 0xFF, green & 0xFF, blue & 0xFF);
                    }
                }
            }
        }
        if (picture.grey &&
            !GreyLevels(out, picture.grey.get() + std::size_t(y) * std::size_t(w), w)) {
            // The rows made so far: from the top or from the bottom.
            const bool widened = header.topDown ? WidenToRgb(picture, 0, row)
                                                : WidenToRgb(picture, h - row, h);
            if (!widened) return TooLargeFailure(w, h);
            std::copy(greyRow.begin(), greyRow.end(), picture.pixels.get() + std::size_t(y) * w);
        }
    }
    return picture;
}

}  // namespace tarvelon::picture_detail
