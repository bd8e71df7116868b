// Keystroke redraw and row decoding on the real QImage canvas.
#include <benchmark/benchmark.h>

#include "canvas/qimage_canvas.h"
#include "canvas/qt_text.h"
#include "reader/decode_row.h"
#include "render/draw_barcode.h"
#include "symbology/code39.h"
#include "symbology/code39_variants.h"

namespace tarvelon {
namespace {

std::u16string SampleData(std::size_t length) {
    std::u16string data;
    for (std::size_t i = 0; i < length; ++i) data += Code39Chars[(i * 7) % 43];
    return data;
}

// A redraw as the window does it on every keystroke, on the design-size canvas.
void DrawOnDesignCanvas(benchmark::State& state, std::size_t length, BarOptions options) {
    QImageCanvas canvas;
    const std::u16string data = SampleData(length);
    for (auto _ : state) {
        DrawBarcode(canvas, data, options, QtUpperCaseUnit);
        benchmark::DoNotOptimize(canvas.Image().constBits());
    }
}
BENCHMARK_CAPTURE(DrawOnDesignCanvas, chars40, 40, BarOptions{1, 1, 0})->Unit(benchmark::kMicrosecond);
// 2046 symbol characters: the longest data that a 16-bit pen column would lay out with P = 0.
BENCHMARK_CAPTURE(DrawOnDesignCanvas, chars2044_p0, 2044, BarOptions{0, 1, 0})->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(DrawOnDesignCanvas, chars100000, 100000, BarOptions{1, 1, 0})->Unit(benchmark::kMicrosecond);

void DecodeRowAcross100Chars(benchmark::State& state) {
    const std::u16string data = SampleData(100);
    const int widthPx = 20 + 102 * 21 + 30;
    QImageCanvas canvas(QSize(widthPx, 63));
    DrawBarcode(canvas, data, BarOptions{1, 1, 0}, QtUpperCaseUnit);
    for (auto _ : state) benchmark::DoNotOptimize(DecodeRow(canvas, 19, 25));
    state.counters["px"] = widthPx;
}
BENCHMARK(DecodeRowAcross100Chars)->Unit(benchmark::kMicrosecond);

// What read --variant auto adds per symbol read: every variant tried on its raw characters,
// for symbols of each variant and for plain Code 39 that is none (the costliest: all tried).
void InterpretAnyVariantPerSymbol(benchmark::State& state) {
    const std::u16string raws[] = {u"VRWRHG",          u"-12345678",
                                   u"+A123BJC5D6E71G", u"1M8GDM9AXKP042788",
                                   u"HELLO-42",        SampleData(40)};
    for (auto _ : state)
        for (const std::u16string& raw : raws) benchmark::DoNotOptimize(InterpretAnyVariant(raw));
    state.SetItemsProcessed(state.iterations() * std::size(raws));
}
BENCHMARK(InterpretAnyVariantPerSymbol);

// The floor for the decoder: every pixel of the same row read once through the canvas.
void ReadEveryPixelOnce(benchmark::State& state) {
    const int widthPx = 20 + 102 * 21 + 30;
    QImageCanvas canvas(QSize(widthPx, 63));
    DrawBarcode(canvas, SampleData(100), BarOptions{1, 1, 0}, QtUpperCaseUnit);
    const Canvas& base = canvas;
    for (auto _ : state) {
        Colour sum = 0;
        for (int x = 0; x < widthPx; ++x) sum += base.Point(x, 25);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(ReadEveryPixelOnce)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tarvelon
