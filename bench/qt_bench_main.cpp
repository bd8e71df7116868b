// The main of the benchmarks that run Qt code: Qt's offscreen platform and an application
// object (drawn text needs the GUI's font machinery, the window's benchmarks a QApplication),
// then the benchmarks the command line chooses.
#include <benchmark/benchmark.h>

#include <QApplication>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
