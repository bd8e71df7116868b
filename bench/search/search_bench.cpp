// The search without a start point, per scanned pixel: rows read once into runs (as `read`
// does now) against every start decoded through the canvas's Point (as it did before).
#include <benchmark/benchmark.h>

#include "canvas/luma_picture.h"
#include "canvas/qimage_canvas.h"
#include "canvas/qt_text.h"
#include "reader/decode_row.h"
#include "reader/read_barcode.h"
#include "reader/row_decoder.h"
#include "render/draw_barcode.h"

namespace tarvelon {
namespace {

// The former search: each start of each row decoded on its own, through Point.
std::u16string SearchThroughPoint(const Canvas& canvas, std::int32_t width, std::int32_t height) {
    const std::int32_t middle = height / 2;
    for (std::int32_t i = 0; i < 2 * height; ++i) {
        const std::int32_t row = middle + (i % 2 == 0 ? -(i / 2) : i / 2 + 1);
        if (row < 0 || row >= height) continue;
        std::int32_t nonBlack = 0;
        bool fromEdge = true;
        for (std::int32_t column = 0; column < width; ++column) {
            if (canvas.Point(column, row) != kBlack) {
                ++nonBlack;
                continue;
            }
            if (fromEdge || nonBlack >= 10) {
                std::u16string result = ReadBarcode(canvas, column - 1, row, 1, 3);
                if (!IsReadError(result)) return result;
            }
            fromEdge = false;
            nonBlack = 0;
        }
    }
    return std::u16string(kErrorBlank);
}

PixelRows RowsOf(const QImage& image) {
    PixelRows rows;
    rows.rgb = RgbViewOf(image);
    rows.colourMask = 0x00FFFFFF;
    return rows;
}

enum class Content { SymbolAtTop, Stripes, Noise };

// A white picture with the drawing of TARVELON-39 in its top left corner, so that the search
// reads nearly every row before it finds the symbol; a black column every 11 pixels; or grey
// noise, where nearly every pixel is a run of its own and one in 256 is black.
QImageCanvas MakeCanvas(int sidePx, Content content) {
    QImage picture(sidePx, sidePx, QImage::Format_RGB32);
    picture.fill(Qt::white);
    if (content == Content::SymbolAtTop) {
        QImageCanvas drawing;
        DrawBarcode(drawing, u"TARVELON-39", BarOptions{1, 0, 0}, QtUpperCaseUnit);
        for (int y = 0; y < drawing.Image().height(); ++y)
            for (int x = 0; x < drawing.Image().width(); ++x)
                picture.setPixel(x, y, drawing.Image().pixel(x, y));
    } else if (content == Content::Stripes) {
        for (int y = 0; y < sidePx; ++y)
            for (int x = 0; x < sidePx; x += 11) picture.setPixel(x, y, qRgb(0, 0, 0));
    } else {
        std::uint32_t state = 11;
        for (int y = 0; y < sidePx; ++y) {
            for (int x = 0; x < sidePx; ++x) {
                state = state * 1664525u + 1013904223u;
                const int grey = int(state >> 24);
                picture.setPixel(x, y, qRgb(grey, grey, grey));
            }
        }
    }
    QImageCanvas canvas;
    canvas.SetPicture(picture);
    return canvas;
}

void SetPerPixel(benchmark::State& state, std::int64_t pixels) {
    state.counters["scanned_px"] = double(pixels);
    state.counters["per_px"] =
        benchmark::Counter(double(pixels), benchmark::Counter::kIsIterationInvariantRate |
                                               benchmark::Counter::kInvert);
}

void SearchRuns(benchmark::State& state, Content content) {
    const QImageCanvas canvas = MakeCanvas(int(state.range(0)), content);
    DecodeWork work;
    SearchRows(RowsOf(canvas.Image()), &work);
    for (auto _ : state) benchmark::DoNotOptimize(SearchRows(RowsOf(canvas.Image())));
    SetPerPixel(state, work.pixelsRead);
}

void SearchPoint(benchmark::State& state, Content content) {
    const QImageCanvas canvas = MakeCanvas(int(state.range(0)), content);
    DecodeWork work;
    SearchRows(RowsOf(canvas.Image()), &work);  // the same rows are scanned
    const Canvas& base = canvas;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            SearchThroughPoint(base, canvas.SizePx().width(), canvas.SizePx().height()));
    SetPerPixel(state, work.pixelsRead);
}

BENCHMARK_CAPTURE(SearchRuns, symbol_at_top, Content::SymbolAtTop)
    ->Arg(550)
    ->Arg(1000)
    ->Arg(4000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SearchPoint, symbol_at_top, Content::SymbolAtTop)
    ->Arg(550)
    ->Arg(1000)
    ->Arg(4000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SearchRuns, stripes, Content::Stripes)
    ->Arg(500)
    ->Arg(2000)
    ->Arg(4000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SearchRuns, noise, Content::Noise)
    ->Arg(500)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond);
// Quadratic in the width: one round is enough to see it.
BENCHMARK_CAPTURE(SearchPoint, stripes, Content::Stripes)
    ->Arg(250)
    ->Arg(500)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarvelon
