// The PNG writer on drawings with text against the deflate libraries on the same rows:
// processor time per file and bytes per file, one thread. The libraries get the rows
// already packed and filtered as the writer filters them (a row equal to the one above
// against it, the others as they are), so their times leave out all the rest of a file that
// the writer's include: counting colours, packing, checksums and chunks.
//   build/bench/cli/png_bench
#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <zlib.h>

#include <QImage>
#include <QtEndian>
#include <cstring>
#include <random>
#include <vector>

#include "canvas/png_writer.h"
#include "canvas/symbol_file.h"
#include "render/draw_barcode.h"

namespace tarvelon {
namespace {

constexpr int kLabels = 1000;

// The canvases of a batch of labels of 10 characters with text, as draw --batch draws them.
const std::vector<QImage>& Labels() {
    static const std::vector<QImage> labels = [] {
        std::vector<QImage> images;
        std::mt19937 random(39);
        const char16_t alphabet[] = u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-.";
        SymbolEncoder encoder(BarOptions{1, 1, 0}, 1, SymbolFormat::Png);
        for (int i = 0; i < kLabels; ++i) {
            std::u16string data;
            for (int j = 0; j < 10; ++j) data += alphabet[random() % 38];
            const QByteArray png = encoder.Encode(data).bytes;
            images.push_back(QImage::fromData(png, "PNG").convertToFormat(QImage::Format_RGB32));
        }
        return images;
    }();
    return labels;
}

// Each label's rows as the writer filters them at 8 bits grey.
const std::vector<std::vector<quint8>>& FilteredRows() {
    static const std::vector<std::vector<quint8>> rows = [] {
        std::vector<std::vector<quint8>> all;
        for (const QImage& image : Labels()) {
            const auto width = std::size_t(image.width());
            std::vector<quint8> filtered;
            for (int y = 0; y < image.height(); ++y) {
                const bool same = y > 0 && std::memcmp(image.constScanLine(y),
                                                       image.constScanLine(y - 1), width * 4) == 0;
                filtered.push_back(same ? 2 : 0);
                const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
                for (std::size_t x = 0; x < width; ++x)
                    filtered.push_back(same ? 0 : quint8(qBlue(row[x])));
            }
            all.push_back(std::move(filtered));
        }
        return all;
    }();
    return rows;
}

// A PNG's chunks around the stream: signature, IHDR, pHYs, IDAT's frame, IEND.
constexpr double kChunkBytes = 8 + 25 + 21 + 12 + 12;

void SetCounters(benchmark::State& state, double totalBytes, double files) {
    state.counters["bytes_per_file"] = totalBytes / files;
    state.SetItemsProcessed(std::int64_t(files));
}

void Writer(benchmark::State& state) {
    const std::vector<QImage>& labels = Labels();  // made before the clock starts
    double bytes = 0, files = 0;
    for (auto _ : state) {
        for (const QImage& image : labels) {
            const QByteArray png = EncodePng(image);
            bytes += double(png.size());
            benchmark::DoNotOptimize(png.constData());
        }
        files += kLabels;
    }
    SetCounters(state, bytes, files);
}
BENCHMARK(Writer)->Unit(benchmark::kMicrosecond);

void Zlib(benchmark::State& state) {
    z_stream stream{};
    deflateInit2(&stream, int(state.range(0)), Z_DEFLATED, 15, 8, int(state.range(1)));
    std::vector<Bytef> out(1 << 20);
    const auto& filtered = FilteredRows();  // made before the clock starts
    double bytes = 0, files = 0;
    for (auto _ : state) {
        for (const auto& rows : filtered) {
            deflateReset(&stream);
            stream.next_in = const_cast<Bytef*>(rows.data());
            stream.avail_in = uInt(rows.size());
            stream.next_out = out.data();
            stream.avail_out = uInt(out.size());
            deflate(&stream, Z_FINISH);
            bytes += double(stream.total_out) + kChunkBytes;
        }
        files += kLabels;
    }
    deflateEnd(&stream);
    SetCounters(state, bytes, files);
}
// Levels 1 and 6 with the default strategy, and run-length matching only (Z_RLE).
BENCHMARK(Zlib)->Args({1, Z_DEFAULT_STRATEGY})->Args({6, Z_DEFAULT_STRATEGY})->Args({1, Z_RLE})
    ->ArgNames({"level", "strategy"})->Unit(benchmark::kMicrosecond);

void Libdeflate(benchmark::State& state) {
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(int(state.range(0)));
    std::vector<quint8> out(1 << 20);
    const auto& filtered = FilteredRows();  // made before the clock starts
    double bytes = 0, files = 0;
    for (auto _ : state) {
        for (const auto& rows : filtered) {
            bytes += double(libdeflate_zlib_compress(compressor, rows.data(), rows.size(),
                                                     out.data(), out.size())) +
                     kChunkBytes;
        }
        files += kLabels;
    }
    libdeflate_free_compressor(compressor);
    SetCounters(state, bytes, files);
}
BENCHMARK(Libdeflate)->Arg(1)->Arg(6)->Arg(12)->ArgName("level")->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tarvelon
