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

// A drawing is mostly rows equal to the row above; filtered against it ("Up") they become
// runs of zeros, and the rest is mostly runs of white. A deflate stream of literals and
// distance-1 matches in fixed Huffman codes packs such data nearly as tightly as zlib's own
// run-length strategy, at several times its speed.
constexpr quint8 kFilterUp = 2;
constexpr quint8 kColourGrey = 0;
constexpr quint8 kColourRgb = 2;
constexpr quint8 kPhysUnitMetre = 1;

void AppendBigEndian(QByteArray& out, quint32 value) {
    char bytes[4];
    qToBigEndian(value, bytes);
    out.append(bytes, 4);
}

void AppendChunk(QByteArray& out, const char type[4], const QByteArray& data) {
    AppendBigEndian(out, quint32(data.size()));
    const qsizetype typeAt = out.size();
    out.append(type, 4);
    out.append(data);
    const auto* crcFrom = reinterpret_cast<const Bytef*>(out.constData() + typeAt);
    AppendBigEndian(out, quint32(crc32(crc32(0, nullptr, 0), crcFrom, uInt(4 + data.size()))));
}

// Writes bits least significant first, as deflate packs them.
class BitWriter {
public:
    explicit BitWriter(QByteArray& out) : m_out(out) {}
    void Put(quint32 bits, int count) {
        m_buffer |= quint64(bits) << m_count;
        m_count += count;
        while (m_count >= 8) {
            m_out.append(char(m_buffer & 0xFF));
            m_buffer >>= 8;
            m_count -= 8;
        }
    }
    void Flush() {
        if (m_count > 0) Put(0, 8 - m_count);
    }

private:
    QByteArray& m_out;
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
            if (symbol < 144) code = quint32(0x30 + symbol), length = 8;
            else if (symbol < 256) code = quint32(0x190 + symbol - 144), length = 9;
            else if (symbol < 280) code = quint32(symbol - 256), length = 7;
            else code = quint32(0xC0 + symbol - 280), length = 8;
            quint32 reversed = 0;
            for (int i = 0; i < length; ++i) reversed |= ((code >> i) & 1u) << (length - 1 - i);
            table[std::size_t(symbol)] = {quint16(reversed), quint8(length)};
        }
        return table;
    }();
    return codes;
}

void PutLiteralOrLength(BitWriter& bits, int symbol) {
    const HuffmanCode code = FixedLiteralCodes()[std::size_t(symbol)];
    bits.Put(code.bits, code.length);
}

constexpr int kMinMatch = 3;
constexpr int kMaxMatch = 258;

// A match of `length` (3..258) bytes at distance 1: the previous byte repeated.
void PutRepeat(BitWriter& bits, int length) {
    // Length codes 257..284 come in groups of four sharing a number of extra bits.
    static constexpr int kBase[] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23,
                                    27, 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227};
    if (length == kMaxMatch) {
        PutLiteralOrLength(bits, 285);
    } else {
        int code = 0;
        while (code + 1 < int(std::size(kBase)) && kBase[code + 1] <= length) ++code;
        PutLiteralOrLength(bits, 257 + code);
        const int extraBits = code < 8 ? 0 : (code - 4) / 4;
        bits.Put(quint32(length - kBase[code]), extraBits);
    }
    bits.Put(0, 5);  // distance code 0, distance 1: five zero bits either way round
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
        m_a = (m_a + byte) % kModulus;
        m_b = (m_b + m_a) % kModulus;
    }
    void AddRun(quint8 byte, std::size_t count) {
        // After n more bytes v: a' = a + n v and b' = b + n a + v n (n + 1) / 2.
        const quint64 n = count;
        m_b = (m_b + n * m_a + quint64(byte) * (n * (n + 1) / 2)) % kModulus;
        m_a = (m_a + n * byte) % kModulus;
    }
    quint32 Value() const { return quint32((m_b << 16) | m_a); }

private:
    static constexpr quint64 kModulus = 65521;
    quint64 m_a = 1;
    quint64 m_b = 0;
};

// A zlib stream of one fixed-Huffman deflate block.
QByteArray ZlibRunLength(const quint8* data, std::size_t size) {
    QByteArray out;
    out.reserve(qsizetype(size / 8 + 64));
    out.append(char(0x78));  // deflate, 32K window
    out.append(char(0x01));  // fastest, no dictionary; 0x7801 is a multiple of 31
    BitWriter bits(out);
    bits.Put(1, 1);  // final block
    bits.Put(1, 2);  // fixed Huffman codes
    Adler32 checksum;
    std::size_t i = 0;
    while (i < size) {
        if (i > 0) {
            const std::size_t run = RunLength(data + i, std::min(size - i, std::size_t(kMaxMatch)),
                                              data[i - 1]);
            if (run >= std::size_t(kMinMatch)) {
                PutRepeat(bits, int(run));
                checksum.AddRun(data[i - 1], run);
                i += run;
                continue;
            }
        }
        PutLiteralOrLength(bits, data[i]);
        checksum.Add(data[i]);
        ++i;
    }
    PutLiteralOrLength(bits, 256);  // end of block
    bits.Flush();
    AppendBigEndian(out, checksum.Value());
    return out;
}

bool AllGrey(const QImage& image) {
    const int width = image.width(), height = image.height();
    const std::size_t rowBytes = std::size_t(width) * sizeof(QRgb);
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        if (y > 0 && std::memcmp(row, image.constScanLine(y - 1), rowBytes) == 0) continue;
        // Red equals green and green equals blue exactly when these bits are clear.
        QRgb differences = 0;
        for (int x = 0; x < width; ++x) differences |= (row[x] ^ (row[x] >> 8)) & 0xFFFFu;
        if (differences != 0) return false;
    }
    return true;
}

}  // namespace

QByteArray EncodePng(const QImage& image) {
    assert(image.format() == QImage::Format_RGB32);
    const int width = image.width();
    const int height = image.height();
    const bool grey = AllGrey(image);
    const int channels = grey ? 1 : 3;
    const std::size_t rowBytes = std::size_t(width) * std::size_t(channels);

    // Each row: its filter byte, then every byte minus the byte above it (modulo 256).
    std::vector<quint8> filtered((rowBytes + 1) * std::size_t(height));
    std::vector<quint8> previous(rowBytes, 0), current(rowBytes);
    quint8* out = filtered.data();
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        *out++ = kFilterUp;
        // Most rows of a drawing repeat the one above: against it they are all zeros.
        if (y > 0 && std::memcmp(row, image.constScanLine(y - 1), std::size_t(width) * sizeof(QRgb)) == 0) {
            out = std::fill_n(out, rowBytes, quint8(0));
            continue;
        }
        if (grey) {
            for (int x = 0; x < width; ++x) current[std::size_t(x)] = quint8(qBlue(row[x]));
        } else {
            for (int x = 0; x < width; ++x) {
                current[std::size_t(x) * 3] = quint8(qRed(row[x]));
                current[std::size_t(x) * 3 + 1] = quint8(qGreen(row[x]));
                current[std::size_t(x) * 3 + 2] = quint8(qBlue(row[x]));
            }
        }
        for (std::size_t i = 0; i < rowBytes; ++i) *out++ = quint8(current[i] - previous[i]);
        previous.swap(current);
    }

    const QByteArray packed = ZlibRunLength(filtered.data(), filtered.size());

    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    QByteArray header;
    AppendBigEndian(header, quint32(width));
    AppendBigEndian(header, quint32(height));
    header.append(char(8));  // bits per channel
    header.append(char(grey ? kColourGrey : kColourRgb));
    header.append(3, '\0');  // deflate, adaptive filtering, no interlace
    AppendChunk(png, "IHDR", header);
    if (image.dotsPerMeterX() > 0 && image.dotsPerMeterY() > 0) {
        QByteArray phys;
        AppendBigEndian(phys, quint32(image.dotsPerMeterX()));
        AppendBigEndian(phys, quint32(image.dotsPerMeterY()));
        phys.append(char(kPhysUnitMetre));
        AppendChunk(png, "pHYs", phys);
    }
    AppendChunk(png, "IDAT", packed);
    AppendChunk(png, "IEND", {});
    return png;
}

}  // namespace tarvelon
