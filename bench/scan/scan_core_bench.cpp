// The scan reader in process, on one core: the sample photos, a 12-megapixel photo, pictures
// with no symbol of the same size, and the reader's own peak memory beside its input.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QImage>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <random>
#include <string_view>
#include <vector>

#include "canvas/luma_picture.h"
#include "scan/scan_reader.h"
#include "symbology/code39.h"

// Counts the bytes held on the heap, so that a benchmark can report the reader's peak.
namespace {
std::atomic<long long> g_heldBytes{0};
std::atomic<long long> g_peakBytes{0};
}  // namespace

void* operator new(std::size_t size) {
    auto* block = static_cast<std::size_t*>(std::malloc(size + sizeof(std::max_align_t)));
    if (!block) throw std::bad_alloc();
    *block = size;
    const long long held = g_heldBytes += (long long)size;
    long long peak = g_peakBytes.load();
    while (held > peak && !g_peakBytes.compare_exchange_weak(peak, held)) {
    }
    return reinterpret_cast<char*>(block) + sizeof(std::max_align_t);
}
void operator delete(void* p) noexcept {
    if (!p) return;
    auto* block = reinterpret_cast<std::size_t*>(static_cast<char*>(p) - sizeof(std::max_align_t));
    g_heldBytes -= (long long)*block;
    std::free(block);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace tarvelon {
namespace {

QString SamplesDir() {
    if (const char* dir = std::getenv("TARVELON_REAL_SAMPLES")) return QString::fromLocal8Bit(dir);
    return QStringLiteral(TARVELON_REAL_SAMPLES);
}

QImage Photo(const char* name) {
    const QImage photo(QDir(SamplesDir()).filePath(QLatin1String(name)));
    return photo.isNull() ? photo : LumaPicture(photo.convertToFormat(QImage::Format_RGB32));
}

void Scan(benchmark::State& state, const QImage& luma, bool expectSymbol) {
    if (luma.isNull()) {
        state.SkipWithError("picture missing (set TARVELON_REAL_SAMPLES)");
        return;
    }
    const LumaView view = ViewOf(luma);
    std::size_t found = 0;
    for (auto _ : state) {
        const ScanResult result = ScanPicture(view);
        found = result.symbols.size();
        benchmark::DoNotOptimize(found);
    }
    if (expectSymbol && found == 0) state.SkipWithError("no symbol read");
    // The reader's own heap at its peak, as a part of the picture's 8-bit size.
    const long long before = g_heldBytes.load();
    g_peakBytes = before;
    ScanPicture(view);
    state.counters["work_per_pixel"] =
        double(g_peakBytes.load() - before) / (double(luma.width()) * luma.height());
    state.counters["megapixels"] = double(luma.width()) * luma.height() / 1e6;
}

void SamplePhoto(benchmark::State& state, const char* name) { Scan(state, Photo(name), true); }
BENCHMARK_CAPTURE(SamplePhoto, photo01, "photo-01.png")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SamplePhoto, photo03, "photo-03.png")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SamplePhoto, photo05, "photo-05.png")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SamplePhoto, photo07, "photo-07.jpg")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SamplePhoto, photo09, "photo-09.jpg")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SamplePhoto, photo10, "photo-10.jpg")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SamplePhoto, photo11, "photo-11.jpg")->Unit(benchmark::kMillisecond);

// A 12-megapixel phone photo: the label of photo-07 enlarged to 4000 x 3000, as a phone
// camera sees it at close range.
void PhoneSizedPhoto(benchmark::State& state) {
    const QImage photo = Photo("photo-07.jpg");
    Scan(state,
         photo.isNull() ? photo
                        : photo.scaled(4000, 3000, Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
         true);
}
BENCHMARK(PhoneSizedPhoto)->Unit(benchmark::kMillisecond);

// A close-up as a phone held near a label takes it: 4000 x 3000, narrow bars of 48 pixels,
// "*A1B*" turned by 3 degrees and filling the frame but for two modules of quiet zone each
// side. Blurred, it is drawn at an eighth of the size and enlarged smoothly: edges soft over
// about a sixth of a module.
QImage CloseUp(bool blurred) {
    const int scale = blurred ? 8 : 1;
    const int width = 4000 / scale, height = 3000 / scale;
    const double module = 48.0 / scale;
    std::vector<double> edges{0};
    const std::u16string_view text = u"*A1B*";
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i > 0) edges.push_back(edges.back() + module);
        const std::string_view pattern = Code39Patterns[std::size_t(CharValue(text[i], true))];
        for (char c : pattern) edges.push_back(edges.back() + (c == '1' ? 3 : 1) * module);
    }
    const double length = edges.back();
    const double a = 3 * M_PI / 180, ux = std::cos(a), uy = std::sin(a);
    QImage luma(width, height, QImage::Format_Grayscale8);
    for (int y = 0; y < height; ++y) {
        uchar* row = luma.scanLine(y);
        for (int x = 0; x < width; ++x) {
            const double px = x + 0.5 - width / 2.0, py = y + 0.5 - height / 2.0;
            const double along = px * ux + py * uy + length / 2, across = -px * uy + py * ux;
            bool dark = false;
            if (along >= 0 && along < length && std::fabs(across) < 0.35 * height) {
                const auto e = std::upper_bound(edges.begin(), edges.end(), along);
                dark = (e - edges.begin()) % 2 == 1;
            }
            row[x] = dark ? 25 : 225;
        }
    }
    return blurred ? luma.scaled(4000, 3000, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                   : luma;
}

void CloseUp48(benchmark::State& state) { Scan(state, CloseUp(state.range(0) == 1), true); }
BENCHMARK(CloseUp48)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

QImage Filled(int width, int height, int kind, int period = 0) {
    QImage luma(width, height, QImage::Format_Grayscale8);
    std::mt19937 random(11);
    std::normal_distribution<double> grain(180, 12);
    for (int y = 0; y < height; ++y) {
        uchar* row = luma.scanLine(y);
        for (int x = 0; x < width; ++x) {
            switch (kind) {
                case 0:
                    row[x] = uchar(200 + (x + y) % 7);
                    break;  // plain surface
                case 1:
                    row[x] = uchar(random() & 0xFF);
                    break;  // noise
                case 2:
                    row[x] = x % 11 == 0 ? 0 : 255;
                    break;  // a column every 11 px
                case 4: {
                    // twill cloth: threads of 4 px, two over and two under, shaded across
                    const int i = x / 4, j = y / 4;
                    const bool warp = (i + j) % 4 < 2;
                    const double across = ((warp ? x : y) % 4 + 0.5) / 4;
                    row[x] = uchar((warp ? 200 : 120) * (0.55 + 0.45 * std::sin(M_PI * across)));
                    break;
                }
                case 5: {
                    // a halftone screen: a grey ramp through an ordered 4 x 4 dither
                    static constexpr int kBayer[4][4] = {
                        {0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
                    row[x] = (x * 16 / width) <= kBayer[y % 4][x % 4] ? 0 : 255;
                    break;
                }
                case 6:
                    // stripes whose period grows from 2 to 64 px across the picture
                    row[x] = x % (2 + 62 * x / width) < (1 + 31 * x / width) ? 20 : 230;
                    break;
                case 7:
                    // stripes of one period, dark for half of it
                    row[x] = x % period < period / 2 ? 30 : 220;
                    break;
                case 8:
                    // the grain of a blank photo: a plain grey under Gaussian noise
                    row[x] = uchar(std::clamp(grain(random), 0.0, 255.0));
                    break;
                default:
                    row[x] = ((x / 3 + y / 3) & 1) ? 30 : 220;
                    break;  // checkerboard grating
            }
        }
    }
    return luma;
}

void NoSymbol(benchmark::State& state) {
    Scan(state, Filled(int(state.range(0)), int(state.range(1)), int(state.range(2))), false);
}
BENCHMARK(NoSymbol)
    ->Args({640, 480, 0})
    ->Args({640, 480, 1})
    ->Args({640, 480, 2})
    ->Args({640, 480, 3})
    ->Args({4000, 3000, 0})
    ->Args({4000, 3000, 1})
    ->Args({4000, 3000, 2})
    ->Args({4000, 3000, 3})
    ->Args({8000, 6000, 2})
    ->Unit(benchmark::kMillisecond);

// Fine regular texture (cloth, a halftone screen, stripes of every period from 2 to 64 px) at
// two sizes, sixteen times the pixels apart: the time grows with the pixels, no faster.
BENCHMARK(NoSymbol)
    ->Args({1000, 750, 4})
    ->Args({4000, 3000, 4})
    ->Args({1000, 750, 5})
    ->Args({4000, 3000, 5})
    ->Args({1000, 750, 6})
    ->Args({4000, 3000, 6})
    ->Name("Texture")
    ->Unit(benchmark::kMillisecond);

// 12 megapixels with no symbol, to set beside CloseUp48 and PhoneSizedPhoto: stripes of each
// period from 2 to 64 px, and the grain of a blank photo.
void Surface(benchmark::State& state) {
    Scan(state, Filled(4000, 3000, int(state.range(0)), int(state.range(1))), false);
}
BENCHMARK(Surface)
    ->Args({7, 2})
    ->Args({7, 3})
    ->Args({7, 4})
    ->Args({7, 6})
    ->Args({7, 8})
    ->Args({7, 12})
    ->Args({7, 16})
    ->Args({7, 24})
    ->Args({7, 32})
    ->Args({7, 48})
    ->Args({7, 64})
    ->Args({8, 0})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarvelon

BENCHMARK_MAIN();
