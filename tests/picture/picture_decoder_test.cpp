#include "picture/picture_decoder.h"

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

#include <QBuffer>
#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <dlfcn.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "canvas/picture_loader.h"
#include "canvas/qimage_canvas.h"

namespace tarvelon {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Bytes inflated by zlib in this process, counted by the inflate below.
std::uint64_t g_inflatedBytes = 0;

}  // namespace
}  // namespace tarvelon

// zlib's inflate as libpng calls it (this program's definition comes first), counting what it
// makes: how much a decoder inflates shows without timing it.
extern "C" int inflate(z_streamp stream, int flush) {
    using Inflate = int (*)(z_streamp, int);
    static const auto real = reinterpret_cast<Inflate>(::dlsym(RTLD_NEXT, "inflate"));
    const uLong before = stream->total_out;
    const int result = real(stream, flush);
    tarvelon::g_inflatedBytes += stream->total_out - before;
    return result;
}

namespace tarvelon {
namespace {

// The same pseudo-random bytes every run.
class Noise {
  public:
    explicit Noise(std::uint32_t seed) : m_state(seed) {}
    std::uint8_t Next() {
        m_state = m_state * 1664525u + 1013904223u;
        return std::uint8_t(m_state >> 24);
    }

  private:
    std::uint32_t m_state;
};

struct PngShape {
    int widthPx = 64;
    int heightPx = 64;
    int depth = 8;
    int colourType = PNG_COLOR_TYPE_RGB;
    bool interlaced = false;
    bool transparentColour = false;  // a tRNS chunk naming the first pixel's colour
    int paletteAlphas = 0;           // a tRNS chunk giving the first palette entries alphas
    bool gamma = false;              // a gAMA chunk, which must not change the pixels read
};

int Channels(int colourType) {
    switch (colourType) {
        case PNG_COLOR_TYPE_GRAY:
        case PNG_COLOR_TYPE_PALETTE:
            return 1;
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            return 2;
        case PNG_COLOR_TYPE_RGB:
            return 3;
    }
    return 4;
}

void AppendTo(png_structp png, png_bytep data, std::size_t size) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + size);
}

// Only trivially destructible locals here: libpng leaves by longjmp on failure.
bool WriteRest(png_structp png, png_infop info, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    return true;
}

// A PNG written by libpng itself (interlacing included) from noise: every sample value of
// every depth turns up, and 8-bit RGBA holds every colour value at every alpha.
Bytes WritePng(const PngShape& shape) {
    const int channels = Channels(shape.colourType);
    const std::size_t rowBytes = (std::size_t(shape.widthPx) * channels * shape.depth + 7) / 8;
    std::vector<Bytes> rows(std::size_t(shape.heightPx), Bytes(rowBytes));
    Noise noise(std::uint32_t(shape.depth * 131 + shape.colourType * 7 + shape.widthPx));
    for (int y = 0; y < shape.heightPx; ++y) {
        for (std::size_t i = 0; i < rowBytes; ++i) rows[y][i] = noise.Next();
        if (shape.colourType == PNG_COLOR_TYPE_RGBA && shape.depth == 8 && shape.widthPx >= 256) {
            for (int x = 0; x < 256; ++x) {
                rows[y][4 * x] = std::uint8_t(x);
                rows[y][4 * x + 3] = std::uint8_t(y);
            }
        }
    }
    if (shape.transparentColour) {  // the first pixel again, further on
        const std::size_t pixelBytes = std::size_t(channels) * shape.depth / 8;
        for (int y = 1; y < shape.heightPx; y += 3)
            std::copy_n(rows[0].begin(), pixelBytes, rows[y].begin() + pixelBytes * (y % 5));
    }
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, &AppendTo, nullptr);
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, png_uint_32(shape.widthPx), png_uint_32(shape.heightPx), shape.depth,
                 shape.colourType, shape.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    std::vector<png_byte> alphas;
    if (shape.colourType == PNG_COLOR_TYPE_PALETTE) {
        for (int i = 0; i < (1 << shape.depth); ++i)
            palette.push_back({noise.Next(), noise.Next(), noise.Next()});
        png_set_PLTE(png, info, palette.data(), int(palette.size()));
        for (int i = 0; i < shape.paletteAlphas; ++i) alphas.push_back(png_byte(i * 255 / 15));
        if (!alphas.empty()) png_set_tRNS(png, info, alphas.data(), int(alphas.size()), nullptr);
    }
    if (shape.transparentColour) {
        const auto sample = [&](int i) {
            return shape.depth == 16  ? png_uint_16(rows[0][2 * i] << 8 | rows[0][2 * i + 1])
                   : shape.depth == 8 ? png_uint_16(rows[0][i])
                                      : png_uint_16(rows[0][0] >> (8 - shape.depth));
        };
        png_color_16 colour{};
        if (channels == 1) {
            colour.gray = sample(0);
        } else {
            colour.red = sample(0);
            colour.green = sample(1);
            colour.blue = sample(2);
        }
        png_set_tRNS(png, info, nullptr, 0, &colour);
    }
    if (shape.gamma) png_set_gAMA(png, info, 1.0 / 2.2);
    std::vector<png_bytep> pointers;
    for (Bytes& row : rows) pointers.push_back(row.data());
    const bool written = WriteRest(png, info, pointers.data());
    png_destroy_write_struct(&png, &info);
    if (!written) ADD_FAILURE() << "libpng could not write the picture";
    return written ? out : Bytes{};
}

struct JpegShape {
    int widthPx = 96;
    int heightPx = 64;
    J_COLOR_SPACE space = JCS_RGB;
    bool fullChroma = false;  // no subsampling of the colour components
    bool progressive = false;
    int restartRows = 0;
};

// A JPEG written by libjpeg from a gradient under noise, so that every block differs.
Bytes WriteJpeg(const JpegShape& shape) {
    const int components = shape.space == JCS_GRAYSCALE ? 1 : shape.space == JCS_CMYK ? 4 : 3;
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(shape.widthPx);
    info.image_height = JDIMENSION(shape.heightPx);
    info.input_components = components;
    info.in_color_space = shape.space;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 85, TRUE);
    if (shape.fullChroma) {
        for (int c = 0; c < info.num_components; ++c) {
            info.comp_info[c].h_samp_factor = 1;
            info.comp_info[c].v_samp_factor = 1;
        }
    }
    if (shape.progressive) jpeg_simple_progression(&info);
    info.restart_in_rows = shape.restartRows;
    jpeg_start_compress(&info, TRUE);
    Noise noise(std::uint32_t(components * 17 + shape.widthPx));
    Bytes row(std::size_t(shape.widthPx) * components);
    while (info.next_scanline < info.image_height) {
        const int y = int(info.next_scanline);
        for (int x = 0; x < shape.widthPx; ++x)
            for (int c = 0; c < components; ++c)
                row[std::size_t(x) * components + c] = std::uint8_t(
                    (x * 255 / shape.widthPx + y * (c + 1) * 3 + noise.Next() / 8) & 255);
        JSAMPROW pointer = row.data();
        jpeg_write_scanlines(&info, &pointer, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    Bytes out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

QByteArray AsQByteArray(const Bytes& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

// What Qt's own readers make of the bytes, as the user sees it: over white, opaque.
QImage ReadByQt(const Bytes& bytes) {
    QByteArray data = AsQByteArray(bytes);
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    QImage image;
    if (!reader.read(&image)) return {};
    return OpaqueOverWhite(image);
}

// Decoded with grey levels asked for: the same pixels, as levels where every one is grey.
// Returns whether levels came.
bool ExpectSameLevels(std::span<const std::uint8_t> bytes) {
    const DecodedPicture rgb = DecodePicture(bytes);
    const DecodedPicture levels = DecodePicture(bytes, PictureLayout::ForReading);
    EXPECT_EQ(levels.ok(), rgb.ok());
    if (!rgb.ok() || !levels.ok()) return false;
    EXPECT_EQ(levels.widthPx, rgb.widthPx);
    EXPECT_EQ(levels.heightPx, rgb.heightPx);
    EXPECT_NE(!levels.grey, !levels.pixels) << "levels or pixels, never both";
    const std::size_t count = std::size_t(rgb.widthPx) * std::size_t(rgb.heightPx);
    int wrong = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t got =
            levels.grey ? 0xFF000000u | levels.grey[i] * 0x010101u : levels.pixels[i];
        if (got != rgb.pixels[i] && wrong++ < 5)
            ADD_FAILURE() << "pixel " << i << ": " << std::hex << got << " for " << rgb.pixels[i];
    }
    EXPECT_EQ(wrong, 0) << "pixels that differ";
    return levels.grey != nullptr;
}

// The picture decoded here and by Qt, pixel for pixel, and through the loader the window and
// the command line use.
void ExpectSameAsQt(const Bytes& bytes) {
    ExpectSameLevels(bytes);
    ASSERT_FALSE(bytes.empty());
    const QImage expected = ReadByQt(bytes);
    ASSERT_FALSE(expected.isNull()) << "Qt cannot read the picture";
    const DecodedPicture decoded = DecodePicture(bytes);
    ASSERT_TRUE(decoded.ok()) << decoded.detail;
    ASSERT_EQ(decoded.widthPx, expected.width());
    ASSERT_EQ(decoded.heightPx, expected.height());
    int wrong = 0;
    for (int y = 0; y < expected.height(); ++y) {
        const auto* want = reinterpret_cast<const QRgb*>(expected.constScanLine(y));
        for (int x = 0; x < expected.width(); ++x) {
            const std::uint32_t got = decoded.pixels[std::size_t(y) * decoded.widthPx + x];
            if (got != want[x] && wrong++ < 5) {
                ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << got
                              << " where Qt reads " << want[x];
            }
        }
    }
    EXPECT_EQ(wrong, 0) << "pixels that differ";
    const LoadedPicture loaded = LoadPictureData(AsQByteArray(bytes));
    ASSERT_TRUE(loaded.ok());
    EXPECT_EQ(loaded.picture.format(), QImage::Format_RGB32);
    // Qt tags what it reads with the file's colour profile, which no drawing or reading here
    // applies: the pixels are what count.
    QImage untagged = expected;
    untagged.setColorSpace(QColorSpace());
    EXPECT_TRUE(loaded.picture == untagged);
}

TEST(PictureDecoder, PngOfEveryKindReadsAsQtReadsIt) {
    struct Case {
        const char* name;
        PngShape shape;
    };
    const Case cases[] = {
        {"grey 1 bit",
         {.widthPx = 37, .heightPx = 23, .depth = 1, .colourType = PNG_COLOR_TYPE_GRAY}},
        {"grey 2 bits", {.widthPx = 37, .depth = 2, .colourType = PNG_COLOR_TYPE_GRAY}},
        {"grey 4 bits", {.widthPx = 37, .depth = 4, .colourType = PNG_COLOR_TYPE_GRAY}},
        {"grey 8 bits", {.depth = 8, .colourType = PNG_COLOR_TYPE_GRAY}},
        {"grey 16 bits",
         {.widthPx = 256, .heightPx = 256, .depth = 16, .colourType = PNG_COLOR_TYPE_GRAY}},
        {"grey 2 bits, one grey transparent",
         {.depth = 2, .colourType = PNG_COLOR_TYPE_GRAY, .transparentColour = true}},
        {"grey 8 bits, one grey transparent",
         {.depth = 8, .colourType = PNG_COLOR_TYPE_GRAY, .transparentColour = true}},
        {"grey 16 bits, one grey transparent",
         {.depth = 16, .colourType = PNG_COLOR_TYPE_GRAY, .transparentColour = true}},
        {"grey and alpha 8 bits", {.depth = 8, .colourType = PNG_COLOR_TYPE_GRAY_ALPHA}},
        {"grey and alpha 16 bits",
         {.widthPx = 256, .heightPx = 256, .depth = 16, .colourType = PNG_COLOR_TYPE_GRAY_ALPHA}},
        {"RGB 8 bits", {.widthPx = 37, .depth = 8, .colourType = PNG_COLOR_TYPE_RGB}},
        {"RGB 16 bits",
         {.widthPx = 256, .heightPx = 256, .depth = 16, .colourType = PNG_COLOR_TYPE_RGB}},
        {"RGB 8 bits, one colour transparent",
         {.depth = 8, .colourType = PNG_COLOR_TYPE_RGB, .transparentColour = true}},
        {"RGBA 8 bits, every value at every alpha",
         {.widthPx = 300, .heightPx = 256, .depth = 8, .colourType = PNG_COLOR_TYPE_RGBA}},
        {"RGBA 16 bits",
         {.widthPx = 256, .heightPx = 256, .depth = 16, .colourType = PNG_COLOR_TYPE_RGBA}},
        {"palette 1 bit", {.widthPx = 37, .depth = 1, .colourType = PNG_COLOR_TYPE_PALETTE}},
        {"palette 2 bits", {.widthPx = 37, .depth = 2, .colourType = PNG_COLOR_TYPE_PALETTE}},
        {"palette 4 bits", {.widthPx = 37, .depth = 4, .colourType = PNG_COLOR_TYPE_PALETTE}},
        {"palette 8 bits", {.depth = 8, .colourType = PNG_COLOR_TYPE_PALETTE}},
        {"palette 4 bits, alphas for some entries",
         {.depth = 4, .colourType = PNG_COLOR_TYPE_PALETTE, .paletteAlphas = 9}},
        {"palette 8 bits, alphas for some entries",
         {.depth = 8, .colourType = PNG_COLOR_TYPE_PALETTE, .paletteAlphas = 16}},
        {"interlaced grey 1 bit",
         {.widthPx = 37,
          .heightPx = 23,
          .depth = 1,
          .colourType = PNG_COLOR_TYPE_GRAY,
          .interlaced = true}},
        {"interlaced RGB 8 bits",
         {.widthPx = 37,
          .heightPx = 23,
          .depth = 8,
          .colourType = PNG_COLOR_TYPE_RGB,
          .interlaced = true}},
        {"interlaced RGBA 16 bits",
         {.widthPx = 37,
          .heightPx = 23,
          .depth = 16,
          .colourType = PNG_COLOR_TYPE_RGBA,
          .interlaced = true}},
        {"interlaced palette with alphas",
         {.depth = 4,
          .colourType = PNG_COLOR_TYPE_PALETTE,
          .interlaced = true,
          .paletteAlphas = 5}},
        {"interlaced, one pixel", {.widthPx = 1, .heightPx = 1, .interlaced = true}},
        {"RGBA 8 bits with a gamma chunk",
         {.depth = 8, .colourType = PNG_COLOR_TYPE_RGBA, .gamma = true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectSameAsQt(WritePng(c.shape));
    }
}

// Qt 6.4 reads 16-bit RGB with a transparent colour as if each pixel had four samples: the
// colours slide along the row and the second half of it comes out black. Here each pixel is
// its own colour, and the transparent one white, as every other kind of PNG reads.
TEST(PictureDecoder, DeepRgbWithATransparentColourReadsItsOwnColours) {
    Bytes png = WritePng({.widthPx = 2, .heightPx = 1, .depth = 16});
    // The same picture with known samples: the first pixel is the transparent colour.
    const std::uint16_t samples[] = {0x1111, 0x2222, 0x3333, 0x1234, 0x5678, 0x9ABC};
    Bytes raw = {0};  // no filter
    for (std::uint16_t v : samples) raw.insert(raw.end(), {std::uint8_t(v >> 8), std::uint8_t(v)});
    const auto chunk = [](std::string_view type, const Bytes& body) {
        Bytes out;
        const auto put32 = [&](std::uint32_t v) {
            for (int shift = 24; shift >= 0; shift -= 8) out.push_back(std::uint8_t(v >> shift));
        };
        put32(std::uint32_t(body.size()));
        out.insert(out.end(), type.begin(), type.end());
        out.insert(out.end(), body.begin(), body.end());
        // zlib takes no data pointer (an empty body's) as a request for the initial value.
        uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type.data()), 4);
        if (!body.empty()) crc = crc32(crc, body.data(), uInt(body.size()));
        put32(std::uint32_t(crc));
        return out;
    };
    uLongf packedSize = compressBound(uLong(raw.size()));
    Bytes packed(packedSize);
    ASSERT_EQ(compress(packed.data(), &packedSize, raw.data(), uLong(raw.size())), Z_OK);
    packed.resize(packedSize);
    Bytes file(png.begin(), png.begin() + 33);  // signature and header: 2 x 1, 16-bit RGB
    for (const Bytes& part : {chunk("tRNS", Bytes(raw.begin() + 1, raw.begin() + 7)),
                              chunk("IDAT", packed), chunk("IEND", {})})
        file.insert(file.end(), part.begin(), part.end());
    const DecodedPicture decoded = DecodePicture(file);
    ASSERT_TRUE(decoded.ok()) << decoded.detail;
    ASSERT_EQ(decoded.widthPx, 2);
    EXPECT_EQ(decoded.pixels[0], 0xFFFFFFFFu);
    // Each sample to the nearest 8-bit value: 0x1234 is 18.1 times 257, 0x9ABC 154.1.
    EXPECT_EQ(decoded.pixels[1], 0xFF12569Au);
}

TEST(PictureDecoder, JpegOfEveryKindReadsAsQtReadsIt) {
    struct Case {
        const char* name;
        JpegShape shape;
    };
    const Case cases[] = {
        {"colour, chroma halved both ways", {}},
        {"colour, full chroma", {.fullChroma = true}},
        {"colour, odd size", {.widthPx = 37, .heightPx = 23}},
        {"grey", {.space = JCS_GRAYSCALE}},
        {"CMYK", {.space = JCS_CMYK}},
        {"progressive colour", {.progressive = true}},
        {"progressive grey", {.space = JCS_GRAYSCALE, .progressive = true}},
        {"restart markers", {.restartRows = 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectSameAsQt(WriteJpeg(c.shape));
    }
}

// Grey levels come for grey pictures stored in any way the decoders keep as levels, and a
// picture that turns out to have colour, in any row, gives its pixels as ever.
TEST(PictureDecoder, GreyPicturesComeAsLevels) {
    // 40 x 30 of grey noise, with a coloured pixel on row colourRow (none when -1).
    const auto picture = [](int colourRow, QImage::Format format) {
        QImage image(40, 30, QImage::Format_RGB32);
        Noise noise(7);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const int level = noise.Next();
                image.setPixel(x, y, qRgb(level, level, level));
            }
        if (colourRow >= 0) image.setPixel(17, colourRow, qRgb(10, 200, 30));
        return image.convertToFormat(format);
    };
    const auto saved = [](const QImage& image, const char* format, int quality = -1) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        EXPECT_TRUE(image.save(&buffer, format, quality));
        return Bytes(bytes.begin(), bytes.end());
    };
    // A BMP of 24 bits stored top-down: Qt writes them bottom-up.
    const auto topDown = [](Bytes bmp) {
        std::int32_t height = 0;
        std::memcpy(&height, bmp.data() + 22, 4);
        const std::int32_t rowBytes = (40 * 3 + 3) / 4 * 4;
        Bytes flipped = bmp;
        const std::size_t at = bmp[10] | bmp[11] << 8;
        for (std::int32_t y = 0; y < height; ++y)
            std::copy_n(bmp.begin() + std::ptrdiff_t(at + std::size_t(y) * rowBytes), rowBytes,
                        flipped.begin() + std::ptrdiff_t(at + std::size_t(height - 1 - y) * rowBytes));
        height = -height;
        std::memcpy(flipped.data() + 22, &height, 4);
        return flipped;
    };
    struct Case {
        const char* name;
        Bytes bytes;
        bool levels;
    };
    const Case cases[] = {
        {"PNG, 8-bit grey", saved(picture(-1, QImage::Format_Grayscale8), "PNG"), true},
        {"PNG, 1-bit grey", WritePng({.depth = 1, .colourType = PNG_COLOR_TYPE_GRAY}), true},
        {"PNG, 4-bit grey", WritePng({.depth = 4, .colourType = PNG_COLOR_TYPE_GRAY}), true},
        {"PNG, RGB of grey pixels", saved(picture(-1, QImage::Format_RGB888), "PNG"), true},
        {"PNG, RGB, colour on the first row", saved(picture(0, QImage::Format_RGB888), "PNG"),
         false},
        {"PNG, RGB, colour on the last row", saved(picture(29, QImage::Format_RGB888), "PNG"),
         false},
        {"PNG, RGB noise", WritePng({.colourType = PNG_COLOR_TYPE_RGB}), false},
        {"PNG, grey with a transparent grey",
         WritePng({.colourType = PNG_COLOR_TYPE_GRAY, .transparentColour = true}), false},
        {"JPEG, grey", WriteJpeg({.space = JCS_GRAYSCALE}), true},
        {"JPEG, progressive grey", WriteJpeg({.space = JCS_GRAYSCALE, .progressive = true}), true},
        {"JPEG, colour", WriteJpeg({}), false},
        {"BMP, 24 bits of grey pixels", saved(picture(-1, QImage::Format_RGB32), "BMP"), true},
        {"BMP, 24 bits, colour in the middle", saved(picture(15, QImage::Format_RGB32), "BMP"),
         false},
        {"BMP, 24 bits, colour on the bottom row", saved(picture(29, QImage::Format_RGB32), "BMP"),
         false},
        {"BMP top-down, colour in the middle",
         topDown(saved(picture(15, QImage::Format_RGB32), "BMP")), false},
        {"BMP top-down of grey pixels", topDown(saved(picture(-1, QImage::Format_RGB32), "BMP")),
         true},
        {"BMP, 8-bit palette of greys", saved(picture(-1, QImage::Format_Indexed8), "BMP"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ExpectSameLevels(c.bytes), c.levels);
    }
}

// Photos of labels as cameras and phones wrote them.
TEST(PictureDecoder, RealPhotosReadAsQtReadsThem) {
#ifdef TARVELON_REAL_SAMPLES_DIR
    const QDir folder(QStringLiteral(TARVELON_REAL_SAMPLES_DIR));
    const QStringList photos = folder.entryList({QStringLiteral("*.png"), QStringLiteral("*.jpg")});
    ASSERT_FALSE(photos.isEmpty());
    for (const QString& name : photos) {
        SCOPED_TRACE(name.toStdString());
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray data = file.readAll();
        ExpectSameAsQt(Bytes(data.begin(), data.end()));
    }
#else
    GTEST_SKIP() << "no real photos in this checkout (TARVELON_REAL_SAMPLES)";
#endif
}

Bytes Cut(const Bytes& bytes, std::size_t keep) {
    return Bytes(bytes.begin(), bytes.begin() + keep);
}

Bytes Joined(Bytes front, const Bytes& back) {
    front.insert(front.end(), back.begin(), back.end());
    return front;
}

// Where the chunk of a type starts in a PNG (its length field).
std::size_t ChunkAt(const Bytes& png, std::string_view type) {
    for (std::size_t at = 8; at + 8 <= png.size();) {
        const std::size_t length = std::size_t(png[at]) << 24 | std::size_t(png[at + 1]) << 16 |
                                   std::size_t(png[at + 2]) << 8 | png[at + 3];
        if (std::string_view(reinterpret_cast<const char*>(&png[at + 4]), 4) == type) return at;
        at += 12 + length;
    }
    ADD_FAILURE() << "no " << type << " chunk";
    return 0;
}

Bytes WithSize(Bytes bytes, std::size_t at, std::uint32_t width, std::uint32_t height, int size) {
    for (int i = 0; i < size; ++i) {
        bytes[at + i] = std::uint8_t(width >> (8 * (size - 1 - i)));
        bytes[at + size + i] = std::uint8_t(height >> (8 * (size - 1 - i)));
    }
    return bytes;
}

Bytes Flipped(Bytes bytes, std::size_t at) {
    bytes[at] ^= 0x55;
    return bytes;
}

std::size_t MarkerAt(const Bytes& jpeg, std::uint8_t marker) {
    for (std::size_t at = 0; at + 1 < jpeg.size(); ++at)
        if (jpeg[at] == 0xFF && jpeg[at + 1] == marker) return at;
    ADD_FAILURE() << "no marker " << int(marker);
    return 0;
}

TEST(PictureDecoder, BadDataIsRefusedWithItsReason) {
    const Bytes png = WritePng({});
    const Bytes jpeg = WriteJpeg({});
    const Bytes progressive = WriteJpeg({.progressive = true});
    const std::size_t pixelData = ChunkAt(png, "IDAT"), end = ChunkAt(png, "IEND");
    const std::size_t frame = MarkerAt(jpeg, 0xC0), scan = MarkerAt(jpeg, 0xDA);
    const Bytes endOfImage = {0xFF, 0xD9};
    const std::string cutShort = "data ends before the picture does";
    const std::string unreadable = "Unable to read image data";
    struct Case {
        const char* name;
        Bytes bytes;
        PictureError error;
        std::string detail;
    };
    const Case cases[] = {
        {"nothing", {}, PictureError::NotAPicture, ""},
        {"some other format", {'/', '*', ' ', 'X', 'P', 'M'}, PictureError::NotAPicture, ""},
        {"PNG signature alone", Cut(png, 8), PictureError::Corrupt, cutShort},
        {"PNG cut in its header", Cut(png, 30), PictureError::Corrupt, unreadable},
        {"PNG cut in its pixel data", Cut(png, pixelData + 40), PictureError::Corrupt, unreadable},
        {"PNG without its end chunk", Cut(png, end), PictureError::Corrupt, unreadable},
        {"PNG pixel data damaged", Flipped(png, pixelData + 20), PictureError::Corrupt, unreadable},
        {"PNG of no width", WithSize(png, 16, 0, 64, 4), PictureError::Corrupt, unreadable},
        {"PNG that claims 100000 x 100000", WithSize(png, 16, 100000, 100000, 4),
         PictureError::TooLarge, "100000 x 100000, more than 64 megapixels"},
        // libpng reads rows of a million pixels at most: one more is too large, not corrupt.
        {"PNG row over a million pixels", WithSize(png, 16, 1'000'001, 1, 4),
         PictureError::TooLarge, "1000001 x 1, more than 1000000 pixels a side"},
        {"JPEG without its end marker", Cut(jpeg, jpeg.size() - 2), PictureError::Corrupt,
         cutShort},
        {"JPEG cut in its scan", Cut(jpeg, (scan + jpeg.size()) / 2), PictureError::Corrupt,
         cutShort},
        {"JPEG header alone", Cut(jpeg, 20), PictureError::Corrupt, cutShort},
        // Its scan cut short, though it ends as a JPEG does: only libjpeg's warning tells.
        {"JPEG cut in its scan, then an end marker",
         Joined(Cut(jpeg, (scan + jpeg.size()) / 2), endOfImage), PictureError::Corrupt, cutShort},
        {"progressive JPEG cut, then an end marker",
         Joined(Cut(progressive, progressive.size() / 2), endOfImage), PictureError::Corrupt,
         cutShort},
        // Only libjpeg's first warning used to be heard: stray bytes before the scan hid
        // that the scan was cut short, and the made-up rest of the picture was read.
        {"JPEG with stray bytes, cut in its scan, then an end marker",
         Joined(Joined(Cut(jpeg, scan), {0x12, 0x34}),
                Joined(Bytes(jpeg.begin() + std::ptrdiff_t(scan),
                             jpeg.begin() + std::ptrdiff_t(scan + jpeg.size()) / 2),
                       endOfImage)),
         PictureError::Corrupt, cutShort},
        {"JPEG of no size", WithSize(jpeg, frame + 5, 0, 0, 2), PictureError::Corrupt, unreadable},
        {"JPEG that claims 60000 x 60000", WithSize(jpeg, frame + 5, 60000, 60000, 2),
         PictureError::TooLarge, "60000 x 60000, more than 64 megapixels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::testing::internal::CaptureStderr();
        const DecodedPicture decoded = DecodePicture(c.bytes);
        // libpng's and libjpeg's own complaints used to reach standard error in the window.
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(decoded.error, c.error);
        EXPECT_EQ(decoded.detail, c.detail);
        EXPECT_FALSE(decoded.pixels);
    }
}

// What only spoils what is not read (a damaged comment, bytes after the end) loses nothing.
TEST(PictureDecoder, DamageOutsideThePixelsIsIgnored) {
    const Bytes png = WritePng({});
    const Bytes jpeg = WriteJpeg({});
    // A text chunk after the header whose check value is wrong.
    Bytes comment = {0, 0, 0, 4, 't', 'E', 'X', 't', 'a', 0, 'b', 'c', 1, 2, 3, 4};
    const Bytes junk = {'j', 'u', 'n', 'k'};
    struct Case {
        const char* name;
        Bytes bytes;
        Bytes same;
    };
    const Case cases[] = {
        {"PNG with a damaged comment",
         Joined(Joined(Cut(png, 33), comment), Bytes(png.begin() + 33, png.end())), png},
        {"PNG with bytes after its end", Joined(png, junk), png},
        {"JPEG with bytes after its end", Joined(jpeg, junk), jpeg},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DecodedPicture decoded = DecodePicture(c.bytes);
        const DecodedPicture expected = DecodePicture(c.same);
        ASSERT_TRUE(decoded.ok()) << decoded.detail;
        ASSERT_EQ(decoded.widthPx, expected.widthPx);
        ASSERT_EQ(decoded.heightPx, expected.heightPx);
        EXPECT_TRUE(
            std::equal(decoded.pixels.get(),
                       decoded.pixels.get() + std::size_t(decoded.widthPx) * decoded.heightPx,
                       expected.pixels.get()));
    }
}

// A scan said again, n times, before the end-of-image marker: libjpeg reads repeated scans
// with a warning at most.
Bytes WithScanRepeated(const Bytes& jpeg, std::size_t scan, std::size_t scanEnd, int n) {
    Bytes out(jpeg.begin(), jpeg.end() - 2);
    for (int i = 0; i < n; ++i)
        out.insert(out.end(), jpeg.begin() + std::ptrdiff_t(scan), jpeg.begin() + std::ptrdiff_t(scanEnd));
    out.insert(out.end(), {0xFF, 0xD9});
    return out;
}

// A PNG of one pixel whose compressed data go on, past the one row, for megabytes megabytes
// of zeros: each megabyte deflated on its own, so that its compressed bytes repeat.
Bytes PngWithDataAfterTheImage(int megabytes) {
    const auto compressed = [](const Bytes& in, int windowBits, int flush, const Bytes& head) {
        z_stream stream{};
        EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, windowBits, 9, Z_DEFAULT_STRATEGY), Z_OK);
        Bytes out = head;
        std::vector<std::uint8_t> buffer(in.size() + 4096);
        stream.next_in = const_cast<Bytef*>(in.data());
        stream.avail_in = uInt(in.size());
        stream.next_out = buffer.data();
        stream.avail_out = uInt(buffer.size());
        ::deflate(&stream, flush);
        out.insert(out.end(), buffer.begin(), buffer.end() - stream.avail_out);
        deflateEnd(&stream);
        return out;
    };
    const Bytes row = {0, 0xFF};  // filter byte, one white sample
    Bytes data = compressed(row, 15, Z_FULL_FLUSH, {});
    const Bytes megabyte = compressed(Bytes(1 << 20, 0), -15, Z_FULL_FLUSH, {});
    for (int i = 0; i < megabytes; ++i) data.insert(data.end(), megabyte.begin(), megabyte.end());
    data.insert(data.end(), {0x03, 0x00, 0, 0, 0, 0});  // an empty last block, a checksum
    const auto chunk = [](Bytes* png, const char* type, const Bytes& body) {
        const std::uint32_t length = std::uint32_t(body.size());
        for (int shift : {24, 16, 8, 0}) png->push_back(std::uint8_t(length >> shift));
        const std::size_t typeAt = png->size();
        png->insert(png->end(), type, type + 4);
        png->insert(png->end(), body.begin(), body.end());
        const uLong crc = crc32(0, png->data() + typeAt, uInt(4 + body.size()));
        for (int shift : {24, 16, 8, 0}) png->push_back(std::uint8_t(crc >> shift));
    };
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    chunk(&png, "IHDR", {0, 0, 0, 1, 0, 0, 0, 1, 8, 0, 0, 0, 0});
    for (std::size_t at = 0; at < data.size(); at += 1 << 16)
        chunk(&png, "IDAT",
              Bytes(data.begin() + std::ptrdiff_t(at),
                    data.begin() + std::ptrdiff_t(std::min(data.size(), at + (1 << 16)))));
    chunk(&png, "IEND", {});
    return png;
}

// Crafted files that cost a careless decoder time out of all proportion to their size.
// Used to go wrong: libpng inflated all the compressed data after the image's last row, so a
// 4 MB file of one pixel took 22 s, and libjpeg read every scan of a progressive JPEG, so a
// 125 KB file of a thousand scans took 21 s.
TEST(PictureDecoder, BombsStopEarly) {
    const Bytes progressive = WriteJpeg({.progressive = true});
    const std::size_t firstScan = MarkerAt(progressive, 0xDA);
    std::size_t secondScan = firstScan + 2;
    while (!(progressive[secondScan] == 0xFF && progressive[secondScan + 1] == 0xDA)) ++secondScan;
    struct Case {
        const char* name;
        Bytes bytes;
        PictureError error;
        std::string detail;
        std::uint64_t maxInflatedBytes;
    };
    const Case cases[] = {
        {"PNG data inflating to 256 MB after its one row", PngWithDataAfterTheImage(256),
         PictureError::None, "", 16 << 20},
        {"progressive JPEG of 1000 scans", WithScanRepeated(progressive, firstScan, secondScan, 1000),
         PictureError::TooLarge, "more than 100 scans", ~std::uint64_t{0}},
        {"progressive JPEG of 100 scans", WithScanRepeated(progressive, firstScan, secondScan, 90),
         PictureError::None, "", ~std::uint64_t{0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_inflatedBytes = 0;
        const DecodedPicture decoded = DecodePicture(c.bytes);
        EXPECT_EQ(decoded.error, c.error);
        EXPECT_EQ(decoded.detail, c.detail);
        EXPECT_LE(g_inflatedBytes, c.maxInflatedBytes);
        if (c.error == PictureError::None) {
            EXPECT_TRUE(decoded.pixels);
        }
    }
    // The PNG's pixel, read to the end.
    const DecodedPicture white = DecodePicture(PngWithDataAfterTheImage(1));
    ASSERT_TRUE(white.ok());
    EXPECT_EQ(white.pixels[0], 0xFFFFFFFFu);
}

// A 24-bit BMP of 19 x 2 grey pixels (two words of eight and a tail of three a row), bottom
// row first, with one sample of one pixel of the bottom row changed: grey rows are tested
// eight pixels at a time, and a lane or a channel left out of that test would take the
// picture for grey.
TEST(PictureDecoder, EachSampleOfA24BitRowDecidesWhetherItIsGrey) {
    constexpr int kWidth = 19, kHeight = 2;
    const auto bmp = [](int x, int channel) {
        const std::uint32_t rowBytes = (kWidth * 3 + 3) / 4 * 4;
        Bytes b(54 + rowBytes * kHeight, 0);
        const auto put32 = [&](std::size_t at, std::uint32_t v) {
            for (int k = 0; k < 4; ++k) b[at + k] = std::uint8_t(v >> (8 * k));
        };
        b[0] = 'B';
        b[1] = 'M';
        put32(2, std::uint32_t(b.size()));
        put32(10, 54);
        put32(14, 40);
        put32(18, kWidth);
        put32(22, kHeight);
        b[26] = 1;
        b[28] = 24;
        for (int y = 0; y < kHeight; ++y)
            for (int p = 0; p < kWidth; ++p)
                for (int c = 0; c < 3; ++c)
                    b[54 + y * rowBytes + 3 * p + c] = std::uint8_t(100 + 7 * p + 50 * y);
        if (x >= 0) ++b[54 + 3 * x + channel];
        return b;
    };
    const DecodedPicture grey = DecodePicture(bmp(-1, 0), PictureLayout::ForReading);
    ASSERT_TRUE(grey.ok());
    ASSERT_TRUE(grey.grey);
    for (int p = 0; p < kWidth; ++p) EXPECT_EQ(grey.grey[kWidth + p], 100 + 7 * p) << p;
    for (int x = 0; x < kWidth; ++x) {
        for (int channel = 0; channel < 3; ++channel) {
            SCOPED_TRACE("pixel " + std::to_string(x) + ", sample " + std::to_string(channel));
            const Bytes file = bmp(x, channel);
            const DecodedPicture pixels = DecodePicture(file);
            const DecodedPicture read = DecodePicture(file, PictureLayout::ForReading);
            ASSERT_TRUE(read.ok());
            ASSERT_TRUE(read.pixels) << "read as grey";
            EXPECT_TRUE(std::equal(pixels.pixels.get(), pixels.pixels.get() + kWidth * kHeight,
                                   read.pixels.get()));
        }
    }
}

// What a file's first bytes claim sets how many threads a call over many files starts: a
// header read at the wrong place, a negative height (a BMP stored top down) taken as it is,
// or a product that overflows would start none, or far too many.
TEST(PictureDecoder, PixelsClaimedByTheFirstBytes) {
    const Bytes png = WritePng({.widthPx = 37, .heightPx = 23, .colourType = PNG_COLOR_TYPE_GRAY});
    // A Windows BMP header: 40-byte info, 32-bit width and height.
    const auto bmp = [](std::int32_t width, std::int32_t height) {
        Bytes b(54, 0);
        b[0] = 'B';
        b[1] = 'M';
        b[14] = 40;
        for (int k = 0; k < 4; ++k) {
            b[18 + k] = std::uint8_t(std::uint32_t(width) >> (8 * k));
            b[22 + k] = std::uint8_t(std::uint32_t(height) >> (8 * k));
        }
        return b;
    };
    Bytes os2(26, 0);
    os2[0] = 'B';
    os2[1] = 'M';
    os2[14] = 12;
    os2[18] = 200;  // 200 x 300, 16 bits each
    os2[20] = 0x2C;
    os2[21] = 0x01;
    const Bytes gif = {'G', 'I', 'F', '8', '9', 'a', 0x10, 0x00, 0x20, 0x00};
    const struct {
        const char* name;
        Bytes head;
        std::int64_t pixels;
    } cases[] = {
        {"PNG", png, 37 * 23},
        {"PNG cut inside its header", Cut(png, 20), 0},
        {"PNG claiming the most a header can", WithSize(png, 16, 0xFFFFFFFF, 0xFFFFFFFF, 4),
         std::int64_t{INT32_MAX} * INT32_MAX},
        {"BMP", bmp(290, 65), 290 * 65},
        {"BMP stored top down", bmp(290, -65), 290 * 65},
        {"BMP of an OS/2 header", os2, 200 * 300},
        {"GIF", gif, 16 * 32},
        {"JPEG, which says its size further in", WriteJpeg({}), 0},
        {"no picture", Bytes(64, 'x'), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PixelsClaimed(c.head), c.pixels);
    }
}

}  // namespace
}  // namespace tarvelon
