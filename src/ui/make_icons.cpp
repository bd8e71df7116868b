#include <QDir>
#include <QGuiApplication>
#include <cstdio>

#include "ui/app_icon.h"

// Writes the program's icon for the desktop as <dir>/hicolor/<N>x<N>/apps/tarvelon.png, one
// file per size, drawn by the same code as the window's icon.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: tarvelon_make_icons OUTPUT_DIR\n", stderr);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QDir out(QString::fromLocal8Bit(argv[1]));
    for (int sizePx : tarvelon::kIconSizesPx) {
        const QString dir = out.filePath(QStringLiteral("hicolor/%1x%1/apps").arg(sizePx));
        const QString path = QDir(dir).filePath(QStringLiteral("tarvelon.png"));
        if (!QDir().mkpath(dir) || !tarvelon::DrawIcon(sizePx).save(path, "PNG")) {
            std::fprintf(stderr, "tarvelon_make_icons: cannot write '%s'\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
