#include "cli/png_writer.h"

#include <zlib.h>

#include <QImage>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>
#include <vector>

namespace tarvelon {
namespace {

// A drawing is mostly rows equal to the row above. Packed at 1 to 4 bits a pixel (bars
// without text), its rows are short, and unfiltered each repeated row is a copy of the one
// before, which zlib's matching finds and codes in a few bits per row. At 8 bits
// (anti-aliased text) the rows are long: a row equal to the one above, filtered against it
// ("Up"), becomes a run of zeros, and the others, left as they are, are mostly runs of
// white around the glyphs (smaller than filtered Up). There a deflate stream of literals
// and distance-1 matches in fixed Huffman codes, written here, is about three times faster
// than zlib's own run-length strategy for a file about a fifth larger; zlib would cost a
// batch more processor time than zint takes.
constexpr quint8 kFilterNone = 0;
constexpr quint8 kFilterUp = 2;
constexpr quint8 kColourGrey = 0;
constexpr quint8 kColourRgb = 2;
constexpr quint8 kColourPalette = 3;
constexpr quint8 kPhysUnitMetre = 1;
constexpr std::size_t kMaxPaletteSize = 256;
constexpr int kWindowBits = 15;
constexpr int kMemLevel = 8;
constexpr int kPackedLevel = 6;
constexpr std::size_t kKeptBufferBytes = std::size_t(1) << 20;
// Signature, IHDR, pHYs, the IDAT chunk's frame and IEND, rounded up.
constexpr std::size_t kChunksBytes = 128;

void AppendBigEndian(QByteArray& out, quint32 value) {
    char bytes[4];
    qToBigEndian(value, bytes);
    out.append(bytes, 4);
}

bool SameRow(const QImage& image, int y) {
    return y > 0 && std::memcmp(image.constScanLine(y), image.constScanLine(y - 1),
                                std::size_t(image.width()) * sizeof(QRgb)) == 0;
}

bool IsGrey(QRgb rgb) { return ((rgb ^ (rgb >> 8)) & 0xFFFFu) == 0; }

// The distinct colours of an image (as 0xRRGGBB, ascending), up to one more than a palette
// holds, and whether they are all grey.
struct Colours {
    std::vector<QRgb> distinct;
    bool grey = true;
    bool FitPalette() const { return distinct.size() <= kMaxPaletteSize; }
};

// The general count, for pictures with colour in them.
Colours CountAnyColours(const QImage& image) {
    // Greys are counted in a table of levels, the rest in a sorted list.
    std::array<bool, 256> greySeen{};
    std::vector<QRgb> others;
    const int width = image.width(), height = image.height();
    QRgb last = 0;
    bool haveLast = false;
    for (int y = 0; y < height; ++y) {
        if (SameRow(image, y)) continue;
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            const QRgb rgb = row[x] & 0xFFFFFFu;
            if (haveLast && rgb == last) continue;
            last = rgb;
            haveLast = true;
            if (IsGrey(rgb)) {
                greySeen[qBlue(rgb)] = true;
                continue;
            }
            const auto at = std::lower_bound(others.begin(), others.end(), rgb);
            if (at != others.end() && *at == rgb) continue;
            // Past a palette's size only greyness was still to be learnt.
            if (others.size() > kMaxPaletteSize) return {std::move(others), false};
            others.insert(at, rgb);
        }
    }
    Colours colours;
    colours.grey = others.empty();
    for (int level = 0; level < 256; ++level) {
        if (greySeen[std::size_t(level)])
            colours.distinct.push_back(qRgb(level, level, level) & 0xFFFFFFu);
    }
    colours.distinct.insert(colours.distinct.end(), others.begin(), others.end());
    std::sort(colours.distinct.begin(), colours.distinct.end());
    return colours;
}

Colours CountColours(const QImage& image) {
    // A drawing has only greys: each new row is marked into a table of levels without a
    // branch per pixel (anti-aliased text changes level at almost every pixel), and only a
    // picture with colour in it is counted again the general way.
    std::array<quint8, 256> greySeen{};
    const int width = image.width(), height = image.height();
    quint32 notGrey = 0;
    for (int y = 0; y < height && notGrey == 0; ++y) {
        if (SameRow(image, y)) continue;
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            const QRgb rgb = row[x];
            notGrey |= (rgb ^ (rgb >> 8)) & 0xFFFFu;
            greySeen[rgb & 0xFFu] = 1;
        }
    }
    if (notGrey != 0) return CountAnyColours(image);
    Colours colours;
    for (int level = 0; level < 256; ++level) {
        if (greySeen[std::size_t(level)])
            colours.distinct.push_back(qRgb(level, level, level) & 0xFFFFFFu);
    }
    return colours;
}

// How the pixels become samples: PNG colour type, bits per sample, and for a palette the
// colours it holds.
struct Layout {
    quint8 colourType = kColourRgb;
    int bitDepth = 8;
    std::vector<QRgb> palette;
    int channels() const { return colourType == kColourRgb ? 3 : 1; }
};

int DepthFor(std::size_t count) { return count <= 2 ? 1 : count <= 4 ? 2 : count <= 16 ? 4 : 8; }

Layout ChooseLayout(const Colours& colours) {
    Layout layout;
    if (colours.grey) {
        // Grey at depth d holds the levels k * 255 / (2^d - 1) exactly.
        for (int depth : {1, 2, 4}) {
            const int step = 255 / ((1 << depth) - 1);
            if (std::all_of(colours.distinct.begin(), colours.distinct.end(),
                            [&](QRgb rgb) { return qBlue(rgb) % step == 0; })) {
                layout.colourType = kColourGrey;
                layout.bitDepth = depth;
                return layout;
            }
        }
        // A few arbitrary levels go smaller as a palette.
        if (colours.distinct.size() <= 16) {
            layout.colourType = kColourPalette;
            layout.bitDepth = DepthFor(colours.distinct.size());
            layout.palette = colours.distinct;
            return layout;
        }
        layout.colourType = kColourGrey;
        return layout;
    }
    if (colours.FitPalette()) {
        layout.colourType = kColourPalette;
        layout.bitDepth = DepthFor(colours.distinct.size());
        layout.palette = colours.distinct;
    }
    return layout;
}

// Turns one image row into its samples, packed most significant bits first as PNG wants.
class RowPacker {
  public:
    explicit RowPacker(const Layout& layout) : m_layout(layout) {
        if (layout.colourType == kColourGrey) {
            const int step = 255 / ((1 << layout.bitDepth) - 1);
            for (int level = 0; level < 256; ++level)
                m_greySample[std::size_t(level)] = quint8(level / step);
        } else if (layout.colourType == kColourPalette) {
            for (std::size_t i = 0; i < layout.palette.size(); ++i) {
                const QRgb rgb = layout.palette[i];
                if (IsGrey(rgb)) m_greySample[qBlue(rgb)] = quint8(i);
            }
        }
    }

    void Pack(const QRgb* row, int width, quint8* out) {
        if (m_layout.colourType == kColourRgb) {
            for (int x = 0; x < width; ++x) {
                *out++ = quint8(qRed(row[x]));
                *out++ = quint8(qGreen(row[x]));
                *out++ = quint8(qBlue(row[x]));
            }
            return;
        }
        const int depth = m_layout.bitDepth;
        if (depth == 8 && m_layout.colourType == kColourGrey) {
            // Every pixel is grey: its blue byte is the level.
            for (int x = 0; x < width; ++x) out[x] = quint8(row[x]);
            return;
        }
        if (depth == 8) {
            for (int x = 0; x < width; ++x) out[x] = Sample(row[x]);
            return;
        }
        const int perByte = 8 / depth;
        for (int x = 0; x < width; x += perByte) {
            quint8 byte = 0;
            const int end = std::min(width, x + perByte);
            for (int i = x; i < end; ++i)
                byte |= quint8(Sample(row[i]) << (8 - depth * (i - x + 1)));
            *out++ = byte;
        }
    }

  private:
    quint8 Sample(QRgb rgb) {
        if (IsGrey(rgb)) return m_greySample[qBlue(rgb)];
        rgb &= 0xFFFFFFu;
        if (rgb != m_lastColour || !m_haveLast) {
            const auto& palette = m_layout.palette;
            m_lastIndex =
                quint8(std::lower_bound(palette.begin(), palette.end(), rgb) - palette.begin());
            m_lastColour = rgb;
            m_haveLast = true;
        }
        return m_lastIndex;
    }

    const Layout& m_layout;
    // The sample of each grey level: the level scaled to the depth, or its palette index.
    std::array<quint8, 256> m_greySample{};
    QRgb m_lastColour = 0;
    quint8 m_lastIndex = 0;
    bool m_haveLast = false;
};

// Writes bits least significant first, as deflate packs them, into a buffer large enough
// for everything written.
class BitWriter {
  public:
    explicit BitWriter(quint8* out) : m_out(out) {}
    void Put(quint32 bits, int count) {
        m_buffer |= quint64(bits) << m_count;
        m_count += count;
        if (m_count >= 32) {
            qToLittleEndian(quint32(m_buffer), m_out);
            m_out += 4;
            m_buffer >>= 32;
            m_count -= 32;
        }
    }
    // Writes out what is left, padded to a whole byte; returns the end of the output.
    quint8* Finish() {
        for (; m_count > 0; m_count -= 8) {
            *m_out++ = quint8(m_buffer);
            m_buffer >>= 8;
        }
        m_count = 0;
        return m_out;
    }

  private:
    quint8* m_out;
    quint64 m_buffer = 0;
    int m_count = 0;
};

struct HuffmanCode {
    quint16 bits;  // already reversed, ready for BitWriter::Put
    quint8 length;
};

// The fixed literal/length code of deflate, symbol by symbol.
const std::array<HuffmanCode, 288>& FixedLiteralCodes() {
    static const std::array<HuffmanCode, 288> codes = [] {
        std::array<HuffmanCode, 288> table{};
        for (int symbol = 0; symbol < 288; ++symbol) {
            quint32 code = 0;
            int length = 0;
            if (symbol < 144)
                code = quint32(0x30 + symbol), length = 8;
            else if (symbol < 256)
                code = quint32(0x190 + symbol - 144), length = 9;
            else if (symbol < 280)
                code = quint32(symbol - 256), length = 7;
            else
                code = quint32(0xC0 + symbol - 280), length = 8;
            quint32 reversed = 0;
            for (int i = 0; i < length; ++i) reversed |= ((code >> i) & 1u) << (length - 1 - i);
            table[std::size_t(symbol)] = {quint16(reversed), quint8(length)};
        }
        return table;
    }();
    return codes;
}

constexpr int kMinMatch = 3;
constexpr int kMaxMatch = 258;

// The code of a match of each length 3..258 at distance 1 (the previous byte repeated):
// length symbol, its extra bits and the distance code, as one string of bits.
const std::array<HuffmanCode, kMaxMatch + 1>& RepeatCodes() {
    static const std::array<HuffmanCode, kMaxMatch + 1> codes = [] {
        // Length codes 257..284 come in groups of four sharing a number of extra bits.
        static constexpr int kBase[] = {3,  4,  5,  6,   7,   8,   9,   10, 11, 13,
                                        15, 17, 19, 23,  27,  31,  35,  43, 51, 59,
                                        67, 83, 99, 115, 131, 163, 195, 227};
        std::array<HuffmanCode, kMaxMatch + 1> table{};
        for (int length = kMinMatch; length <= kMaxMatch; ++length) {
            HuffmanCode symbol;
            quint32 extra = 0;
            int extraBits = 0;
            if (length == kMaxMatch) {
                symbol = FixedLiteralCodes()[285];
            } else {
                int code = 0;
                while (code + 1 < int(std::size(kBase)) && kBase[code + 1] <= length) ++code;
                symbol = FixedLiteralCodes()[std::size_t(257 + code)];
                extraBits = code < 8 ? 0 : (code - 4) / 4;
                extra = quint32(length - kBase[code]);
            }
            // Distance code 0, distance 1: five zero bits either way round.
            const quint32 bits = symbol.bits | (extra << symbol.length);
            table[std::size_t(length)] = {quint16(bits), quint8(symbol.length + extraBits + 5)};
        }
        return table;
    }();
    return codes;
}

// How many of the first `limit` bytes at `data` equal `value`, eight at a time.
std::size_t RunLength(const quint8* data, std::size_t limit, quint8 value) {
    const quint64 pattern = 0x0101010101010101ull * value;
    std::size_t run = 0;
    while (run + 8 <= limit) {
        quint64 word;
        std::memcpy(&word, data + run, 8);
        if (word != pattern) break;
        run += 8;
    }
    while (run < limit && data[run] == value) ++run;
    return run;
}

// The Adler-32 checksum of a zlib stream, kept up as the stream is written; a run of equal
// bytes is added in closed form instead of byte by byte.
class Adler32 {
  public:
    void Add(quint8 byte) {
        m_a += byte;
        m_b += m_a;
        // Both sums stay far inside 64 bits for thousands of bytes between reductions.
        if (++m_pending == kBytesPerReduction) Reduce();
    }
    void AddRun(quint8 byte, std::size_t count) {
        Reduce();
        // After n more bytes v: a' = a + n v and b' = b + n a + v n (n + 1) / 2.
        const quint64 n = count;
        m_b = (m_b + n * m_a + quint64(byte) * (n * (n + 1) / 2)) % kModulus;
        m_a = (m_a + n * byte) % kModulus;
    }
    quint32 Value() {
        Reduce();
        return quint32((m_b << 16) | m_a);
    }

  private:
    void Reduce() {
        m_a %= kModulus;
        m_b %= kModulus;
        m_pending = 0;
    }

    static constexpr quint64 kModulus = 65521;
    static constexpr int kBytesPerReduction = 4096;
    quint64 m_a = 1;
    quint64 m_b = 0;
    int m_pending = 0;
};

// The most bytes ZlibRunLength writes for `size` bytes: nine bits a literal at worst.
std::size_t ZlibRunLengthBound(std::size_t size) { return size + size / 8 + 16; }

// Writes `data` as a zlib stream of one fixed-Huffman deflate block; returns its end.
quint8* ZlibRunLength(const quint8* data, std::size_t size, quint8* out) {
    *out++ = 0x78;  // deflate, 32K window
    *out++ = 0x01;  // fastest, no dictionary; 0x7801 is a multiple of 31
    BitWriter bits(out);
    bits.Put(1, 1);  // final block
    bits.Put(1, 2);  // fixed Huffman codes
    const auto& literals = FixedLiteralCodes();
    const auto& repeats = RepeatCodes();
    Adler32 checksum;
    std::size_t i = 0;
    while (i < size) {
        if (i > 0) {
            const std::size_t run =
                RunLength(data + i, std::min(size - i, std::size_t(kMaxMatch)), data[i - 1]);
            if (run >= std::size_t(kMinMatch)) {
                const HuffmanCode code = repeats[run];
                bits.Put(code.bits, code.length);
                checksum.AddRun(data[i - 1], run);
                i += run;
                continue;
            }
        }
        const HuffmanCode code = literals[data[i]];
        bits.Put(code.bits, code.length);
        checksum.Add(data[i]);
        ++i;
    }
    const HuffmanCode end = literals[256];  // end of block
    bits.Put(end.bits, end.length);
    out = bits.Finish();
    qToBigEndian(checksum.Value(), out);
    return out + 4;
}

// One zlib stream per thread, reset between files: setting one up costs more than
// compressing a small drawing.
class Deflater {
  public:
    Deflater(int level, int strategy) {
        m_ok = deflateInit2(&m_stream, level, Z_DEFLATED, kWindowBits, kMemLevel, strategy) == Z_OK;
    }
    ~Deflater() {
        if (m_ok) deflateEnd(&m_stream);
    }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    std::size_t Bound(std::size_t size) {
        return m_ok ? std::size_t(deflateBound(&m_stream, uLong(size))) : 0;
    }
    // Writes the whole input as one zlib stream to out, which holds Bound(size) bytes;
    // returns its end.
    quint8* Compress(const quint8* data, std::size_t size, quint8* out) {
        if (!m_ok || deflateReset(&m_stream) != Z_OK) return out;
        m_stream.next_in = const_cast<Bytef*>(data);
        m_stream.avail_in = uInt(size);
        m_stream.next_out = out;
        m_stream.avail_out = uInt(Bound(size));
        const int result = deflate(&m_stream, Z_FINISH);
        assert(result == Z_STREAM_END);
        (void)result;
        return out + m_stream.total_out;
    }

  private:
    z_stream m_stream{};
    bool m_ok = false;
};

// Appends a chunk's length and type; the data follows, then FinishChunk.
void BeginChunk(QByteArray& out, const char type[4], std::size_t size) {
    AppendBigEndian(out, quint32(size));
    out.append(type, 4);
}

// Appends the CRC of the chunk whose type begins at typeAt.
void FinishChunk(QByteArray& out, qsizetype typeAt) {
    const auto* crcFrom = reinterpret_cast<const Bytef*>(out.constData() + typeAt);
    AppendBigEndian(out, quint32(crc32(crc32(0, nullptr, 0), crcFrom, uInt(out.size() - typeAt))));
}

}  // namespace

QByteArray EncodePng(const QImage& image, const PngOptions& options) {
    assert(image.format() == QImage::Format_RGB32);
    const int width = image.width();
    const int height = image.height();
    const Layout layout = ChooseLayout(CountColours(image));
    const std::size_t rowBytes =
        (std::size_t(width) * std::size_t(layout.channels() * layout.bitDepth) + 7) / 8;

    // Each row: its filter byte, then its bytes. At 8 bits a row equal to the one above is
    // filtered Up (all zeros, one long run) and any other row is left as it is (mostly runs
    // of white around the glyphs).
    const bool byteSamples = layout.bitDepth * layout.channels() >= 8;
    thread_local std::vector<quint8> filtered;
    filtered.resize((rowBytes + 1) * std::size_t(height));
    RowPacker packer(layout);
    quint8* out = filtered.data();
    for (int y = 0; y < height; ++y) {
        const bool same = SameRow(image, y);
        *out++ = byteSamples && same ? kFilterUp : kFilterNone;
        if (!same)
            packer.Pack(reinterpret_cast<const QRgb*>(image.constScanLine(y)), width, out);
        else if (byteSamples)
            std::fill_n(out, rowBytes, quint8(0));
        else
            std::memcpy(out, out - rowBytes - 1, rowBytes);
        out += rowBytes;
    }

    // The stream goes to a buffer the thread keeps, and only its own length to the file: a
    // file sized for the worst case would be allocated and trimmed again for every drawing.
    thread_local Deflater deflater(kPackedLevel, Z_DEFAULT_STRATEGY);
    thread_local std::vector<quint8> packed;
    packed.resize(byteSamples ? ZlibRunLengthBound(filtered.size())
                              : deflater.Bound(filtered.size()));
    const quint8* packedEnd =
        byteSamples ? ZlibRunLength(filtered.data(), filtered.size(), packed.data())
                    : deflater.Compress(filtered.data(), filtered.size(), packed.data());
    const std::size_t packedSize = std::size_t(packedEnd - packed.data());

    QByteArray png;
    png.reserve(qsizetype(packedSize + 3 * layout.palette.size() + kChunksBytes));
    png.append("\x89PNG\r\n\x1a\n", 8);
    BeginChunk(png, "IHDR", 13);
    qsizetype typeAt = png.size() - 4;
    AppendBigEndian(png, quint32(width));
    AppendBigEndian(png, quint32(height));
    png.append(char(layout.bitDepth));
    png.append(char(layout.colourType));
    png.append(3, '\0');  // deflate, adaptive filtering, no interlace
    FinishChunk(png, typeAt);
    if (layout.colourType == kColourPalette) {
        BeginChunk(png, "PLTE", 3 * layout.palette.size());
        typeAt = png.size() - 4;
        for (QRgb rgb : layout.palette) {
            png.append(char(qRed(rgb)));
            png.append(char(qGreen(rgb)));
            png.append(char(qBlue(rgb)));
        }
        FinishChunk(png, typeAt);
    }
    const int dpmX = options.dotsPerMeterX > 0 ? options.dotsPerMeterX : image.dotsPerMeterX();
    const int dpmY = options.dotsPerMeterY > 0 ? options.dotsPerMeterY : image.dotsPerMeterY();
    if (dpmX > 0 && dpmY > 0) {
        BeginChunk(png, "pHYs", 9);
        typeAt = png.size() - 4;
        AppendBigEndian(png, quint32(dpmX));
        AppendBigEndian(png, quint32(dpmY));
        png.append(char(kPhysUnitMetre));
        FinishChunk(png, typeAt);
    }
    BeginChunk(png, "IDAT", packedSize);
    typeAt = png.size() - 4;
    png.append(reinterpret_cast<const char*>(packed.data()), qsizetype(packedSize));
    FinishChunk(png, typeAt);
    // A thread keeps its buffers for its next small drawing, not for a large one.
    if (filtered.capacity() > kKeptBufferBytes) std::vector<quint8>().swap(filtered);
    if (packed.capacity() > kKeptBufferBytes) std::vector<quint8>().swap(packed);
    BeginChunk(png, "IEND", 0);
    FinishChunk(png, png.size() - 4);
    return png;
}

}  // namespace tarvelon
