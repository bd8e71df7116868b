#include "cli/png_writer.h"

#include <zlib.h>

#include <QImage>
#include <QtEndian>
#include <algorithm>
#include <cassert>
#include <cstring>
#include <vector>

namespace tarvelon {
namespace {

// A drawing is mostly rows equal to the row above; filtered against it ("Up") they become
// runs of zeros, and the rest is runs of white, so run-length matching at the fastest level
// packs them about as tightly as the slowest zlib settings, in a fraction of the time.
constexpr int kZlibLevel = 1;
constexpr int kZlibWindowBits = 15;
constexpr int kZlibMemLevel = 8;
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

bool AllGrey(const QImage& image) {
    const int width = image.width(), height = image.height();
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            const QRgb p = row[x];
            if (qRed(p) != qGreen(p) || qGreen(p) != qBlue(p)) return false;
        }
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

    z_stream stream{};
    int zresult =
        deflateInit2(&stream, kZlibLevel, Z_DEFLATED, kZlibWindowBits, kZlibMemLevel, Z_RLE);
    assert(zresult == Z_OK);
    QByteArray packed(qsizetype(deflateBound(&stream, uLong(filtered.size()))), Qt::Uninitialized);
    stream.next_in = filtered.data();
    stream.avail_in = uInt(filtered.size());
    stream.next_out = reinterpret_cast<Bytef*>(packed.data());
    stream.avail_out = uInt(packed.size());
    zresult = deflate(&stream, Z_FINISH);
    assert(zresult == Z_STREAM_END);
    (void)zresult;
    packed.truncate(qsizetype(stream.total_out));
    deflateEnd(&stream);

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
