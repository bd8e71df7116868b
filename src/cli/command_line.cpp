#include "cli/command_line.h"

#include <QGuiApplication>
#include <QImage>
#include <cstdio>
#include <cstring>

#include "canvas/qimage_canvas.h"
#include "canvas/qt_text.h"
#include "render/draw_barcode.h"

namespace tarvelon {

// Placeholder: draws DATA into a PNG.
int RunCommandLine(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "draw") == 0) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication app(argc, argv);
        QImageCanvas canvas;
        DrawBarcode(canvas, ToU16(QString::fromLocal8Bit(argv[3])), BarOptions{}, QtUpperCaseUnit);
        return canvas.Image().save(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
    }
    std::fputs("usage: tarvelon draw FILE DATA\n", stderr);
    return 2;
}

}  // namespace tarvelon
