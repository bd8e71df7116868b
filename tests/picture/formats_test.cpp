// BMP, GIF, TIFF and WebP files of every common kind, written by ImageMagick, decoded here and
// by Qt's readers (and its TIFF and WebP plugins) pixel for pixel; the pages of a TIFF as Qt
// reads each.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

#include "canvas/picture_loader.h"
#include "canvas/qimage_canvas.h"
#include "picture/page_document.h"
#include "picture/picture_decoder.h"

namespace tarvelon {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Pictures ImageMagick writes into a folder of their own: a noisy colour picture, the same
// with a gradient of transparency over it, and a drawing in black and white.
class Formats : public ::testing::Test {
  protected:
    // Runs once before the first test of the suite. The three pictures are the sources of the
    // tests' files, named without a path because convert runs inside the folder. colour.png has to
    // come first, since alpha.png is made from it.
    static void SetUpTestSuite() {
        s_dir = new QTemporaryDir();
        // The fixed seed makes the noise repeatable. A width of 67 gives 201 bytes a row at 24
        // bits, which is no multiple of 4, so a BMP has to pad each row to 204.
        ASSERT_TRUE(Convert({"-seed", "7", "-size", "67x45", "plasma:", "+noise", "Random",
                             "-depth", "8", "colour.png"}));
        // CopyOpacity takes the grey of the gradient as the transparency of the colour picture, so
        // the rows run through many degrees of it instead of just clear and opaque.
        ASSERT_TRUE(Convert({"colour.png", "(", "-size", "67x45", "gradient:", ")", "-alpha",
                             "off", "-compose", "CopyOpacity", "-composite", "alpha.png"}));
        // 203 columns are 25 whole bytes and 3 bits at one bit a pixel, so the last byte of a row
        // is only partly used in the black and white formats.
        ASSERT_TRUE(Convert({"-size", "203x61", "xc:white", "-fill", "black", "-draw",
                             "rectangle 10,5 40,50", "-draw", "rectangle 60,5 63,50",
                             "-draw", "circle 150,30 170,40", "drawing.png"}));
    }
    // Deleting the QTemporaryDir also removes the folder and every file the tests made in it.
    static void TearDownTestSuite() {
        delete s_dir;
        s_dir = nullptr;
    }

    // Returns a bool, so it cannot use the ASSERT macros, which return without a value; it records
    // the failure itself and leaves it to the caller to stop.
    static bool Convert(const QStringList& args) {
        QProcess convert;
        convert.setWorkingDirectory(s_dir->path());
        convert.start(QStringLiteral("convert"), args);
        // waitForFinished is false both when convert could not be started and when it is still
        // running after 60 seconds; the exit code counts only once it has finished.
        if (!convert.waitForFinished(60000) || convert.exitCode() != 0) {
            ADD_FAILURE() << "convert " << args.join(u' ').toStdString() << ": "
                          << convert.readAllStandardError().toStdString();
            return false;
        }
        return true;
    }

    // The last argument names the output, perhaps with a format before a colon: "BMP3:rgb24.bmp"
    // gives the file rgb24.bmp, and "plain.gif", having no colon, is taken whole. Any failure
    // gives an empty array, which the callers check before they decode.
    static QByteArray Made(const QStringList& args) {
        if (!Convert(args)) return {};
        QFile file(s_dir->filePath(args.back().section(u':', -1)));
        if (!file.open(QIODevice::ReadOnly)) return {};
        return file.readAll();
    }

    static inline QTemporaryDir* s_dir = nullptr;
};

// A view and not a copy: the QByteArray must outlive the span and stay unchanged while it is used.
std::span<const std::uint8_t> Span(const QByteArray& data) {
    return {reinterpret_cast<const std::uint8_t*>(data.constData()), std::size_t(data.size())};
}

// Each pixel of decoded against Qt's picture; the first few that differ are named.
void ExpectSamePixels(const DecodedPicture& decoded, const QImage& expected) {
    // These assertions leave only this function, and the caller goes on. They must come before the
    // loop, which indexes the decoded pixels by the size of Qt's picture.
    ASSERT_TRUE(decoded.ok()) << decoded.detail;
    ASSERT_EQ(decoded.widthPx, expected.width());
    ASSERT_EQ(decoded.heightPx, expected.height());
    int wrong = 0;
    for (int y = 0; y < expected.height(); ++y) {
        const auto* want = reinterpret_cast<const QRgb*>(expected.constScanLine(y));
        for (int x = 0; x < expected.width(); ++x) {
            // The decoded rows follow each other without padding, so a pixel's place is y * width
            // + x; Qt's rows are fetched one at a time because a scan line may be padded.
            const std::uint32_t got = decoded.pixels[std::size_t(y) * decoded.widthPx + x];
            // The top byte of Qt's pixel is set to FF, since the decoder's pixels are expected to
            // be opaque. wrong++ is reached only for a pixel that differs, so every difference is
            // counted while only the first five are printed.
            if (got != (want[x] | 0xFF000000u) && wrong++ < 5) {
                ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << got
                              << " where Qt reads " << want[x];
            }
        }
    }
    EXPECT_EQ(wrong, 0) << "pixels that differ";
}

QImage ReadByQt(const QByteArray& bytes, int page = 0) {
    // QBuffer takes a pointer to an array that is not const, hence the copy, which must live as
    // long as the reader.
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Page 0 is where a new reader stands already, so it needs no jump, and formats whose reader
    // cannot jump still work. A page that cannot be reached or read gives a null image.
    if (page > 0 && !reader.jumpToImage(page)) return {};
    QImage image;
    if (!reader.read(&image)) return {};
    return OpaqueOverWhite(image);
}

struct Case {
    const char* name;
    QStringList args;  // convert's arguments, the file written last
};

void ExpectEachAsQt(const std::vector<QByteArray>& files, const std::vector<Case>& cases,
                    PictureFormat format) {
    // files[i] belongs to cases[i], so both lists must have the same order and length. An ASSERT
    // that fails here ends the whole loop, and the cases after it are not tried.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const QByteArray& bytes = files[i];
        ASSERT_FALSE(bytes.isEmpty());
        // The format has to be told from the bytes alone, as no file name is passed.
        EXPECT_EQ(FormatOf(Span(bytes)), format);
        const QImage expected = ReadByQt(bytes);
        ASSERT_FALSE(expected.isNull()) << "Qt cannot read the picture";
        const DecodedPicture decoded = DecodePicture(Span(bytes));
        ExpectSamePixels(decoded, expected);
        // Decoded for reading: the same pixels, as grey levels where every one is grey.
        const DecodedPicture levels = DecodePicture(Span(bytes), PictureLayout::ForReading);
        ASSERT_TRUE(levels.ok());
        ASSERT_EQ(levels.widthPx, decoded.widthPx);
        ASSERT_EQ(levels.heightPx, decoded.heightPx);
        int wrong = 0;
        for (std::size_t p = 0; p < std::size_t(decoded.widthPx) * decoded.heightPx; ++p) {
            // The result holds either grey levels or pixels. A level is spread over the three
            // colours by the multiplication: 0x80 * 0x010101 is 0x808080, and with the opaque top
            // byte 0xFF808080, which can be compared with the coloured decoding.
            const std::uint32_t got =
                levels.grey ? 0xFF000000u | levels.grey[p] * 0x010101u : levels.pixels[p];
            if (got != decoded.pixels[p] && wrong++ < 5)
                ADD_FAILURE() << "pixel " << p << " for reading: " << std::hex << got;
        }
        EXPECT_EQ(wrong, 0) << "pixels for reading that differ";
        // The loader the window and the command line share gives the same.
        const LoadedPicture loaded = LoadPictureData(bytes);
        ASSERT_TRUE(loaded.ok());
        // The colour space is cleared on a copy, so that a profile Qt took from the file plays no
        // part in the comparison with the loader's picture.
        QImage untagged = expected;
        untagged.setColorSpace(QColorSpace());
        EXPECT_TRUE(loaded.picture == untagged);
    }
}

// Made is a protected member of the fixture, which a free function may not name; the tests derive
// from the fixture and can pass its address in.
std::vector<QByteArray> MakeAll(const std::vector<Case>& cases,
                                QByteArray (*made)(const QStringList&)) {
    std::vector<QByteArray> files;
    for (const Case& c : cases) files.push_back(made(c.args));
    return files;
}

TEST_F(Formats, BmpOfEveryKindReadsAsQtReadsIt) {
    // The prefix before the colon chooses the header that is written, BMP3 or BMP2. In the case
    // with one coloured pixel, the red point at 20,30 lies inside the black rectangle, so a
    // decoding for reading begins with grey rows and has to turn to colour part of the way
    // through.
    const std::vector<Case> cases = {
        {"24 bits", {"colour.png", "BMP3:rgb24.bmp"}},
        {"8-bit palette", {"colour.png", "-type", "Palette", "BMP3:p8.bmp"}},
        {"4-bit palette", {"colour.png", "-colors", "16", "-type", "Palette", "BMP3:p4.bmp"}},
        {"1 bit", {"drawing.png", "-monochrome", "BMP3:p1.bmp"}},
        // Read as grey levels straight from the file's samples, up to a row in colour.
        {"24 bits, grey", {"drawing.png", "-type", "TrueColor", "BMP3:grey24.bmp"}},
        {"24 bits, grey but for one pixel",
         {"drawing.png", "-type", "TrueColor", "-fill", "red", "-draw", "point 20,30",
          "BMP3:onecolour.bmp"}},
        {"8-bit grey palette", {"colour.png", "-colorspace", "Gray", "-type", "Grayscale",
                                "-compress", "None", "BMP3:g8.bmp"}},
        {"4-bit grey palette", {"colour.png", "-colorspace", "Gray", "-colors", "16", "-type",
                                "Palette", "BMP3:g4.bmp"}},
        {"1 bit, colours of its own",
         {"drawing.png", "-monochrome", "+level-colors", "navy,yellow", "-type", "Palette",
          "BMP3:duo.bmp"}},
        {"RLE8", {"colour.png", "-type", "Palette", "-compress", "RLE", "BMP3:rle8.bmp"}},
        {"RLE8 drawing, long runs",
         {"drawing.png", "-colors", "3", "-type", "Palette", "-compress", "RLE",
          "BMP3:rle8d.bmp"}},
        {"OS/2 header", {"colour.png", "BMP2:os2.bmp"}},
        {"OS/2 header, palette", {"colour.png", "-type", "Palette", "BMP2:os2p.bmp"}},
        {"32 bits with alpha (V5 header)", {"alpha.png", "BMP:argb.bmp"}},
        {"16 bits 565", {"colour.png", "-define", "bmp:subtype=RGB565", "BMP:565.bmp"}},
        {"16 bits 555", {"colour.png", "-define", "bmp:subtype=RGB555", "BMP:555.bmp"}},
        {"16 bits 1555", {"alpha.png", "-define", "bmp:subtype=ARGB1555", "BMP:1555.bmp"}},
        {"16 bits 4444", {"alpha.png", "-define", "bmp:subtype=ARGB4444", "BMP:4444.bmp"}},
    };
    ExpectEachAsQt(MakeAll(cases, &Made), cases, PictureFormat::Bmp);
}

// A BMP stored from the top row down (a negative height) reads as the same picture stored
// from the bottom up; read as grey levels, the rows before a colour one are widened from the
// top then, and a decoder that widened the other end would lose them.
TEST_F(Formats, BmpFromTheTopDownReadsAsFromTheBottomUp) {
    // The red point in row 30 of 61 leaves grey rows both above and below it, so whichever end is
    // stored first, grey rows come before the colour.
    const QByteArray bottomUp = Made({"drawing.png", "-type", "TrueColor", "-fill", "red",
                                      "-draw", "point 20,30", "BMP3:bottomup.bmp"});
    // 54 bytes are the file header of 14 and the info header of 40; the fields read and changed
    // below all lie within them.
    ASSERT_GT(bottomUp.size(), 54);
    // BMP numbers are little-endian. Each byte passes through uint8_t first, because a plain char
    // may be signed and a byte of 0x80 or more would then fill the upper bits with ones.
    const auto u32 = [&](int at) {
        return std::uint32_t(std::uint8_t(bottomUp[at])) |
               std::uint32_t(std::uint8_t(bottomUp[at + 1])) << 8 |
               std::uint32_t(std::uint8_t(bottomUp[at + 2])) << 16 |
               std::uint32_t(std::uint8_t(bottomUp[at + 3])) << 24;
    };
    // The offsets are those of the BMP headers: the start of the pixel data at 10, the width at 18
    // and the height at 22.
    const std::uint32_t offset = u32(10), width = u32(18), height = u32(22);
    // Rows are padded to a multiple of 4 bytes: 203 pixels take 609 bytes, and (609 + 3) / 4 * 4
    // makes that 612.
    const std::uint32_t rowBytes = (width * 3 + 3) / 4 * 4;
    QByteArray topDown = bottomUp.left(int(offset));
    // A height of 61 becomes 0xFFFFFFC3, written at byte 22 as C3 FF FF FF.
    const std::uint32_t negative = std::uint32_t(-std::int32_t(height));
    for (int k = 0; k < 4; ++k) topDown[22 + k] = char((negative >> (8 * k)) & 0xFF);
    // The file's last row is the top of the picture, so it is appended first. The test looks at
    // row before it is lowered, so the body sees 60 down to 0 and the unsigned counter never
    // indexes a row after wrapping.
    for (std::uint32_t row = height; row-- > 0;)
        topDown += bottomUp.mid(int(offset + row * rowBytes), int(rowBytes));
    for (const PictureLayout layout : {PictureLayout::Rgb, PictureLayout::ForReading}) {
        const DecodedPicture want = DecodePicture(Span(bottomUp));
        const DecodedPicture got = DecodePicture(Span(topDown), layout);
        ASSERT_TRUE(got.ok());
        ASSERT_TRUE(got.pixels) << "a colour pixel makes the picture pixels";
        ASSERT_EQ(got.widthPx, want.widthPx);
        ASSERT_EQ(got.heightPx, want.heightPx);
        // std::equal takes its length from want alone, so the sizes asserted above are what keeps
        // it inside the other picture.
        EXPECT_TRUE(std::equal(want.pixels.get(),
                               want.pixels.get() + std::size_t(want.widthPx) * want.heightPx,
                               got.pixels.get()));
    }
}

TEST_F(Formats, GifOfEveryKindReadsAsQtReadsIt) {
    // The framed picture is 67x45 at 11,9 on a screen of 90x70, which leaves 12 columns to its
    // right and 16 rows below it that the frame does not cover. Of the two frames only the first
    // is compared, as neither reader is asked for another.
    const std::vector<Case> cases = {
        {"256 colours", {"colour.png", "-colors", "256", "plain.gif"}},
        {"interlaced", {"colour.png", "-colors", "64", "-interlace", "GIF", "interlaced.gif"}},
        {"transparent", {"alpha.png", "-channel", "A", "-threshold", "50%", "transparent.gif"}},
        {"a frame inside a larger screen", {"colour.png", "-repage", "90x70+11+9", "framed.gif"}},
        {"two frames", {"colour.png", "drawing.png", "-loop", "0", "animated.gif"}},
        {"a drawing", {"drawing.png", "-monochrome", "drawing.gif"}},
    };
    ExpectEachAsQt(MakeAll(cases, &Made), cases, PictureFormat::Gif);
}

TEST_F(Formats, TiffOfEveryKindReadsAsQtReadsIt) {
    // Tiles of 16x16 do not divide 67x45: it takes 5 by 3 of them, and the last column and row are
    // only partly filled. The 16-bit cases also pin how samples are brought down to 8 bits,
    // because a difference of one level already fails.
    const std::vector<Case> cases = {
        {"RGB, uncompressed", {"colour.png", "-compress", "None", "TIFF:rgb.tif"}},
        {"RGB, LZW", {"colour.png", "-compress", "LZW", "TIFF:lzw.tif"}},
        {"RGB, deflate, big-endian",
         {"colour.png", "-compress", "Zip", "-endian", "MSB", "TIFF:zip.tif"}},
        {"RGB, JPEG", {"colour.png", "-compress", "JPEG", "TIFF:jpeg.tif"}},
        {"RGB, planes", {"colour.png", "-interlace", "Plane", "TIFF:planes.tif"}},
        {"RGB, tiles", {"colour.png", "-define", "tiff:tile-geometry=16x16", "TIFF:tiles.tif"}},
        {"grey", {"colour.png", "-colorspace", "Gray", "TIFF:grey.tif"}},
        {"grey, white is zero",
         {"colour.png", "-colorspace", "Gray", "-define", "quantum:polarity=min-is-white",
          "TIFF:greyw.tif"}},
        {"8-bit palette", {"colour.png", "-type", "Palette", "TIFF:palette.tif"}},
        {"4-bit palette", {"colour.png", "-colors", "16", "-type", "Palette", "-depth", "4",
                           "TIFF:palette4.tif"}},
        {"16 bits", {"colour.png", "-depth", "16", "TIFF:deep.tif"}},
        {"16-bit grey", {"colour.png", "-colorspace", "Gray", "-depth", "16", "TIFF:deepg.tif"}},
        {"alpha", {"alpha.png", "TIFF:alpha.tif"}},
        {"alpha, associated",
         {"alpha.png", "-define", "tiff:alpha=associated", "TIFF:assoc.tif"}},
        {"fax G3", {"drawing.png", "-monochrome", "-compress", "Fax", "TIFF:g3.tif"}},
        {"fax G4", {"drawing.png", "-monochrome", "-compress", "Group4", "TIFF:g4.tif"}},
        {"1 bit, white is zero",
         {"drawing.png", "-monochrome", "-define", "quantum:polarity=min-is-white",
          "TIFF:bw.tif"}},
    };
    ExpectEachAsQt(MakeAll(cases, &Made), cases, PictureFormat::Tiff);
}

TEST_F(Formats, WebpOfEveryKindReadsAsQtReadsIt) {
    // Even the lossy files must match exactly. Both readers decode the same bytes and are compared
    // with each other, not with the picture that was compressed.
    const std::vector<Case> cases = {
        {"lossy", {"colour.png", "-quality", "80", "lossy.webp"}},
        {"lossless", {"colour.png", "-define", "webp:lossless=true", "lossless.webp"}},
        {"lossy with alpha", {"alpha.png", "-quality", "80", "lossya.webp"}},
        {"lossless with alpha", {"alpha.png", "-define", "webp:lossless=true", "losslessa.webp"}},
    };
    ExpectEachAsQt(MakeAll(cases, &Made), cases, PictureFormat::Webp);
}

// A netpbm file of kind ("P5"), width x height, maxval, its samples in the file's own form.
QByteArray Netpbm(const char* kind, int width, int height, int maxval,
                  const std::vector<int>& samples, const char* header = "") {
    // The extra header text goes between the magic number and the size, so it has to end its own
    // lines, as "# made\n" does.
    QByteArray out = QByteArray(kind) + "\n" + header + QByteArray::number(width) + " " +
                     QByteArray::number(height) + "\n";
    // A maxval of 0 leaves the line out, since PBM has no maximum value.
    if (maxval > 0) out += QByteArray::number(maxval) + "\n";
    // P1 to P3 write samples as decimal text, P4 to P6 as raw bytes. The digits of P1 may stand
    // together, so {1, 0, 1} becomes "101"; the other plain kinds need the space between numbers.
    const bool plain = kind[1] <= '3';
    for (const int v : samples) {
        if (plain) {
            out += QByteArray::number(v) + (kind[1] == '1' ? "" : " ");
        } else if (maxval > 255) {
            // Above 255 a raw sample takes two bytes, high byte first: 1000 is written as 03 E8.
            out += char(v >> 8);
            out += char(v & 0xFF);
        } else {
            // For P4 a sample here is a packed byte of eight pixels and not one pixel.
            out += char(v);
        }
    }
    return out;
}

// Every sample from 0 to maxval, and then some, in channels per pixel.
std::vector<int> Ramp(int maxval, int channels, int count) {
    std::vector<int> samples;
    // The remainder keeps each sample within 0 to maxval, in a scattered order so that neighbours
    // differ.
    for (int i = 0; i < count * channels; ++i) samples.push_back((i * 37 + i / channels) % (maxval + 1));
    // The start is then overwritten with 0, 1, 2 and so on, as far as there is room. Ramp(7, 1,
    // 16) begins with 0 to 7 and goes on with the scattered values 0 and 6; a maxval of 65535 with
    // 65536 samples holds every value exactly once.
    for (int v = 0; v <= maxval && v < count * channels; ++v) samples[std::size_t(v)] = v;
    return samples;
}

TEST_F(Formats, NetpbmOfEveryKindReadsAsQtReadsIt) {
    std::vector<Case> cases = {
        {"PBM", {"drawing.png", "-monochrome", "PBM:raw.pbm"}},
        {"plain PBM", {"drawing.png", "-monochrome", "-compress", "none", "PBM:plain.pbm"}},
        {"PGM", {"colour.png", "-colorspace", "Gray", "PGM:grey.pgm"}},
        {"16-bit PGM", {"colour.png", "-colorspace", "Gray", "-depth", "16", "PGM:grey16.pgm"}},
        {"plain PGM", {"colour.png", "-colorspace", "Gray", "-compress", "none", "PGM:pgrey.pgm"}},
        {"PPM", {"colour.png", "PPM:colour.ppm"}},
        {"16-bit PPM", {"colour.png", "-depth", "16", "PPM:colour16.ppm"}},
        {"plain PPM", {"alpha.png", "-compress", "none", "PPM:pcolour.ppm"}},
    };
    std::vector<QByteArray> files = MakeAll(cases, &Made);
    // Maximum values that are not 255 take the samples to 8 bits, grey and colour each its own
    // way; comments may stand anywhere in the header; a row of raw PBM ends in a whole byte.
    const struct {
        const char* name;
        // In the last case 13 columns take two bytes a row, with three bits left over. The final
        // byte, 0x34, has one of those spare bits set, so a decoder that carried them into the
        // next row or drew them would differ from Qt.
        QByteArray file;
    } made[] = {
        {"PGM, maximum 100", Netpbm("P5", 101, 1, 100, Ramp(100, 1, 101))},
        {"PGM, maximum 1000, comments", Netpbm("P5", 61, 17, 1000, Ramp(1000, 1, 61 * 17), "# made\n#  here\n")},
        {"PGM, maximum 65535", Netpbm("P5", 256, 256, 65535, Ramp(65535, 1, 65536))},
        {"plain PGM, maximum 7", Netpbm("P2", 8, 2, 7, Ramp(7, 1, 16))},
        {"PPM, maximum 7", Netpbm("P6", 8, 3, 7, Ramp(7, 3, 24))},
        {"PPM, maximum 300", Netpbm("P6", 301, 2, 300, Ramp(300, 3, 602))},
        {"PPM, maximum 40000", Netpbm("P6", 200, 100, 40000, Ramp(40000, 3, 20000))},
        {"plain PPM, maximum 1000", Netpbm("P3", 40, 30, 1000, Ramp(1000, 3, 1200))},
        {"PBM, 13 columns", Netpbm("P4", 13, 3, 0, {0xB1, 0xE0, 0xFF, 0xF8, 0x12, 0x34})},
    };
    for (const auto& file : made) {
        // The arguments stay empty because the file is already made; only the name is used from
        // here on. Both lists grow together to keep their indices matched.
        cases.push_back({file.name, {}});
        files.push_back(file.file);
    }
    ExpectEachAsQt(files, cases, PictureFormat::Pnm);
}

// Netpbm files that cannot be read say why, and none is made into a picture first.
TEST(Netpbm, BadFilesAreRefused) {
    // Eight samples for 4x2 pixels, so taking off the last byte leaves the final pixel without its
    // value.
    const QByteArray whole = Netpbm("P5", 4, 2, 255, {1, 2, 3, 4, 5, 6, 7, 8});
    const struct {
        const char* name;
        QByteArray file;
        // A size of 1000000 by 1000000 comes without any samples, so TooLarge has to be decided
        // from the header; looking for the data first would end in Corrupt. For the maximum value
        // 0 the line is put in by replace, as Netpbm leaves it out.
        PictureError error;
    } cases[] = {
        {"cut short", whole.left(whole.size() - 1), PictureError::Corrupt},
        {"no size", "P6\n# nothing\n", PictureError::Corrupt},
        {"maximum value 0", Netpbm("P5", 1, 1, 0, {0}).replace("1 1\n", "1 1\n0\n"),
         PictureError::Corrupt},
        {"maximum value 65536", Netpbm("P5", 1, 1, 65536, {0, 0}), PictureError::Corrupt},
        {"a sample above the maximum", Netpbm("P5", 2, 1, 100, {100, 101}), PictureError::Corrupt},
        {"a plain sample above the maximum", Netpbm("P2", 2, 1, 100, {7, 101}),
         PictureError::Corrupt},
        {"a plain PBM cut short", Netpbm("P1", 5, 1, 0, {1, 0, 1}), PictureError::Corrupt},
        {"a larger picture than any", "P6\n1000000 1000000\n255\n", PictureError::TooLarge},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // The broken files are still recognised by their magic number, so it is the decoder that
        // has to refuse them.
        ASSERT_EQ(FormatOf(Span(row.file)), PictureFormat::Pnm);
        const DecodedPicture decoded = DecodePicture(Span(row.file));
        EXPECT_EQ(decoded.error, row.error);
        EXPECT_FALSE(decoded.pixels);
        EXPECT_FALSE(decoded.detail.empty());
    }
    // A text that starts with the letters of a magic number is none.
    EXPECT_EQ(FormatOf(Span(QByteArray("P1ease read"))), PictureFormat::Other);
}

// Every page of a TIFF of mixed pages, as Qt reads each page.
TEST_F(Formats, EveryTiffPageReadsAsQtReadsIt) {
    // An operator of convert works on every picture read so far, so -monochrome turns the first
    // two pages black and white, and the brackets keep -colorspace to the last one. The four pages
    // thus differ in kind, and the second, 203x61, in size as well.
    const QByteArray bytes = Made({"colour.png", "drawing.png", "-monochrome", "(", "alpha.png",
                                   ")", "(", "colour.png", "-colorspace", "Gray", ")",
                                   "TIFF:pages.tif"});
    ASSERT_FALSE(bytes.isEmpty());
    // The document is given shared ownership of a copy of the bytes, so it does not depend on the
    // QByteArray.
    auto shared = std::make_shared<const Bytes>(Span(bytes).begin(), Span(bytes).end());
    const OpenedDocument opened = OpenDocument(shared, DocumentKindOf(*shared), 300);
    ASSERT_TRUE(opened.document) << opened.error;
    ASSERT_EQ(opened.document->PageCount(), 4);
    // The pages are taken out of order, forwards and backwards, so none may depend on the page
    // before it having been loaded. Qt's side opens a new reader for each.
    for (int page : {3, 0, 2, 1}) {
        SCOPED_TRACE(page);
        const QImage expected = ReadByQt(bytes, page);
        ASSERT_FALSE(expected.isNull());
        // The size is asked for before the page is loaded and must already agree with the picture
        // that LoadPage gives.
        const PageSizePx size = opened.document->SizeOfPage(page);
        EXPECT_EQ(size.widthPx, expected.width());
        EXPECT_EQ(size.heightPx, expected.height());
        ExpectSamePixels(opened.document->LoadPage(page), expected);
    }
}

}  // namespace
}  // namespace tarvelon
