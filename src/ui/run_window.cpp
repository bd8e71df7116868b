#include "ui/run_window.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "ui/app_icon.h"
#include "ui/frm_bar_maker.h"

namespace tarvelon {
namespace {

// Qt aborts when it cannot reach a display; say so in one line instead. A platform chosen
// by QT_QPA_PLATFORM (offscreen, say) needs none.
bool HasDisplay() {
    auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    return set("DISPLAY") || set("WAYLAND_DISPLAY") || set("QT_QPA_PLATFORM");
}

}  // namespace

int RunWindow(int argc, char** argv) {
    if (!HasDisplay()) {
        std::fputs(
            "tarvelon: no display to open the window on (DISPLAY and WAYLAND_DISPLAY are "
            "not set); 'tarvelon --help' lists the commands that need none\n",
            stderr);
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarvelon"));
    QGuiApplication::setDesktopFileName(QStringLiteral("tarvelon"));
    QApplication::setWindowIcon(AppIcon());
    FrmBarMaker window;
    window.show();
    return QApplication::exec();
}

}  // namespace tarvelon
