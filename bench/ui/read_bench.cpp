// Ctrl+R in the window, from the key to the text on Label2, on a 640 x 480 photo and on the
// same photo enlarged to 12 megapixels; beside it the scan reader called directly on the same
// picture, in the same run. While the window reads, a timer on the UI thread ticks every
// millisecond when the event loop is free; the longest gap between two ticks is how long the
// window could not answer input. Between ticks the UI thread sleeps, as it would in use,
// leaving the processor to the reader.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>

#include "canvas/luma_picture.h"
#include "canvas/picture_loader.h"
#include "ui/frm_bar_maker.h"
#include "ui/picture_box.h"

namespace tarvelon {
namespace {

QString Photo(const char* name) { return QStringLiteral(TARVELON_BENCH_PHOTOS "/") + name; }

// A timer that ticks every millisecond while the event loop is free, and the longest gap
// between two ticks over every span measured.
class TickGauge {
  public:
    TickGauge() {
        m_ticker.setTimerType(Qt::PreciseTimer);
        m_ticker.setInterval(1);
        QObject::connect(&m_ticker, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_longestGapNs = std::max(m_longestGapNs, now - m_lastTickNs);
            m_lastTickNs = now;
        });
    }
    void Start() {
        m_ticker.start();
        m_clock.start();
        m_lastTickNs = 0;
    }
    qint64 ElapsedNs() const { return m_clock.nsecsElapsed(); }
    // Ends the span and returns its length.
    qint64 Stop() {
        const qint64 elapsedNs = m_clock.nsecsElapsed();
        m_ticker.stop();
        return elapsedNs;
    }
    double LongestGapMs() const { return double(m_longestGapNs) / 1e6; }

  private:
    QElapsedTimer m_clock;
    QTimer m_ticker;
    qint64 m_lastTickNs = 0, m_longestGapNs = 0;
};

void WindowCtrlR(benchmark::State& state, const char* name) {
    FrmBarMaker window;
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window) || !window.OpenPicture(Photo(name))) {
        state.SkipWithError("the window or the photo did not open");
        return;
    }
    // The window's first paint of the opened picture is not part of a read.
    window.repaint();
    QCoreApplication::processEvents();
    bool shown = false;
    QObject::connect(&window, &FrmBarMaker::WholePictureShown, [&] { shown = true; });
    TickGauge gauge;
    for (auto _ : state) {
        shown = false;
        gauge.Start();
        QTest::keyClick(window.windowHandle(), Qt::Key_R, Qt::ControlModifier);
        while (!shown) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        state.SetIterationTime(double(gauge.Stop()) / 1e9);
    }
    state.counters["longest_gap_ms"] = gauge.LongestGapMs();
    state.SetLabel(window.Label2->text().left(40).toStdString());
}

// The same ticking with nothing to read, for as long as the window's read of the photo
// takes: the longest gap that the machine itself causes (other processes, the scheduler).
void IdleLoop(benchmark::State& state) {
    const qint64 spanNs = state.range(0) * 1000000;
    TickGauge gauge;
    for (auto _ : state) {
        gauge.Start();
        while (gauge.ElapsedNs() < spanNs) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        gauge.Stop();
    }
    state.counters["longest_gap_ms"] = gauge.LongestGapMs();
}

// The same picture straight into the scan reader: luminance and scan, on this thread.
void DirectScan(benchmark::State& state, const char* name) {
    const LoadedPicture loaded = LoadPicture(Photo(name));
    if (!loaded.ok()) {
        state.SkipWithError("the photo did not open");
        return;
    }
    std::size_t symbols = 0;
    for (auto _ : state) {
        const QImage luma = LumaPicture(loaded.picture);
        const ScanResult result = ScanPicture(ViewOf(luma));
        symbols = result.symbols.size();
        benchmark::DoNotOptimize(symbols);
    }
    state.counters["symbols"] = double(symbols);
}

// A press just left of the photo's bars: the exact reader fails at once, the scan reader
// then reads in the background and the result arrives on Label2. The press comes from the
// start edge of the symbol that the scan reader finds in the whole picture.
void WindowPressRead(benchmark::State& state, const char* name) {
    FrmBarMaker window;
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window) || !window.OpenPicture(Photo(name))) {
        state.SkipWithError("the window or the photo did not open");
        return;
    }
    // Where the scan reader finds the symbol; in a picture where it finds none (the photo
    // enlarged six times), where the symbol of the photo itself lies, enlarged.
    const QImage luma = LumaPicture(window.Picture1->Image());
    ScanResult direct = ScanPicture(ViewOf(luma));
    if (direct.symbols.empty()) {
        const LoadedPicture small = LoadPicture(Photo("photo-640x480.png"));
        const QImage smallLuma = LumaPicture(small.picture);
        direct = ScanPicture(ViewOf(smallLuma));
        const double scale = double(luma.width()) / small.picture.width();
        for (ScannedSymbol& symbol : direct.symbols)
            for (PointPx& corner : symbol.corners) corner = {corner.x * scale, corner.y * scale};
    }
    if (direct.symbols.empty()) {
        state.SkipWithError("no symbol in the photo");
        return;
    }
    const auto& corners = direct.symbols[0].corners;
    const QPointF start((corners[0].x + corners[3].x) / 2, (corners[0].y + corners[3].y) / 2);
    const QPointF stop((corners[1].x + corners[2].x) / 2, (corners[1].y + corners[2].y) / 2);
    const QPointF along = (start - stop) / std::hypot(start.x() - stop.x(), start.y() - stop.y());
    const QPoint at = (start + along * 6).toPoint() + window.Picture1->contentsRect().topLeft();
    window.repaint();
    QCoreApplication::processEvents();
    bool finished = false;
    QObject::connect(&window, &FrmBarMaker::PressReadFinished, [&] { finished = true; });
    TickGauge gauge;
    for (auto _ : state) {
        finished = false;
        gauge.Start();
        QTest::mousePress(window.Picture1, Qt::LeftButton, {}, at);
        while (!finished) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        state.SetIterationTime(double(gauge.Stop()) / 1e9);
        QTest::mouseRelease(window.Picture1, Qt::LeftButton, {}, at);
    }
    state.counters["longest_gap_ms"] = gauge.LongestGapMs();
    state.SetLabel(window.Label2->text().left(40).toStdString());
}

// One frame of the canvas after a scroll at 100 % (between two places a page apart), or
// after a zoom (between the zoom that fits the screen and the step above it): the change
// and the repaint of the canvas widget.
void CanvasFrame(benchmark::State& state, const char* name, bool zoom) {
    FrmBarMaker window;
    window.show();
    if (!QTest::qWaitForWindowExposed(&window) || !window.OpenPicture(Photo(name))) {
        state.SkipWithError("the window or the photo did not open");
        return;
    }
    PictureBox* box = window.Picture1;
    const double fit = box->FitZoom();
    const QPoint far(box->ViewRect().width(), box->ViewRect().height());
    window.repaint();
    bool other = false;
    for (auto _ : state) {
        other = !other;
        if (zoom) {
            if (other)
                box->ZoomIn();
            else
                box->SetZoom(fit);
        } else {
            box->ScrollTo(other ? far : QPoint(0, 0));
        }
        box->repaint();
    }
    state.counters["zoom"] = box->Zoom();
    state.counters["view_px"] = double(box->ViewRect().width()) * box->ViewRect().height();
}

BENCHMARK_CAPTURE(WindowPressRead, photo_640x480, "photo-640x480.png")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(WindowPressRead, photo_12mp, "photo-4000x3000.png")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(WindowPressRead, photo_in_12mp, "photo-in-4000x3000.png")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DirectScan, photo_in_12mp, "photo-in-4000x3000.png")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CanvasFrame, scroll_640x480, "photo-640x480.png", false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CanvasFrame, scroll_12mp, "photo-4000x3000.png", false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CanvasFrame, zoom_640x480, "photo-640x480.png", true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CanvasFrame, zoom_12mp, "photo-4000x3000.png", true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(WindowCtrlR, photo_640x480, "photo-640x480.png")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DirectScan, photo_640x480, "photo-640x480.png")->Unit(benchmark::kMillisecond);
BENCHMARK(IdleLoop)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(WindowCtrlR, photo_12mp, "photo-4000x3000.png")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DirectScan, photo_12mp, "photo-4000x3000.png")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarvelon
