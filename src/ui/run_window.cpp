#include "ui/run_window.h"

#include <xcb/xcb.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "lang/qt_catalogue.h"
#include "ui/app_icon.h"
#include "ui/frm_bar_maker.h"

namespace tarvelon {
namespace {

bool IsSet(const char* value) { return value && *value; }

// Qt aborts when its platform cannot reach the display; say why in one line instead, and
// exit. Returns the reason, or empty when the window may open. A platform chosen by
// QT_QPA_PLATFORM other than xcb (offscreen, say) needs no display; with a Wayland display
// set Qt may choose Wayland, so only X11 alone is asked whether it answers.
std::string NoDisplayReason() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    const char* display = std::getenv("DISPLAY");
    const bool wayland = IsSet(std::getenv("WAYLAND_DISPLAY"));
    if (IsSet(platform) && std::string_view(platform).substr(0, 3) != "xcb") return {};
    if (!IsSet(display)) {
        if (wayland && !IsSet(platform)) return {};
        return std::string(Tr("cli", "DISPLAY and WAYLAND_DISPLAY are not set"));
    }
    if (wayland && !IsSet(platform)) return {};
    // As over SSH without X forwarding: DISPLAY is set, but no server answers on it.
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool failed = xcb_connection_has_error(connection) != 0;
    xcb_disconnect(connection);
    if (failed) {
        return FormatMessage(Tr("cli", "the X display %1 does not answer"),
                             {"'" + std::string(display) + "'"});
    }
    return {};
}

}  // namespace

int RunWindow(int argc, char** argv) {
    std::string languageError;
    argc = TakeLanguageOption(argc, argv, &languageError);
    if (argc < 0) {
        std::fprintf(stderr, "tarvelon: %s\n%s\n", languageError.c_str(),
                     std::string(Tr("cli", "Try 'tarvelon --help' for more information.")).c_str());
        return 2;
    }
    if (const std::string reason = NoDisplayReason(); !reason.empty()) {
        std::fprintf(stderr, "tarvelon: %s\n",
                     FormatMessage(Tr("cli",
                                      "no display to open the window on (%1); 'tarvelon "
                                      "--help' lists the commands that need none"),
                                   {reason})
                         .c_str());
        return 1;
    }
    QApplication app(argc, argv);
    InstallTranslator(CurrentLanguage());
    QApplication::setApplicationName(QStringLiteral("Tarvelon"));
    QGuiApplication::setDesktopFileName(QStringLiteral("tarvelon"));
    QApplication::setWindowIcon(AppIcon());
    FrmBarMaker window;
    window.show();
    return QApplication::exec();
}

}  // namespace tarvelon
