#include "cli/command_line.h"

#include <QStringList>

#include "cli/cli_support.h"
#include "cli/draw_command.h"
#include "cli/help_text.h"
#include "cli/read_command.h"
#include "lang/qt_catalogue.h"

namespace tarvelon {

int RunCommandLine(int argc, char** argv) {
    qInstallMessageHandler(QuietMessageHandler);
    // Qt's application object would take arguments such as "-reverse" for itself, so ours
    // are copied first and it gets none of them.
    QStringList args;
    for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    const QString command = args.takeFirst();
    if (command == u"draw") return RunDraw(Arguments(args, {QStringLiteral("-o")}));
    if (command == u"read") return RunRead(Arguments(args));
    if (command == u"-h" || command == u"--help") {
        PrintHelp();
        return FinishStandardOutput(kExitOk);
    }
    if (command == u"-V" || command == u"--version") return PrintVersion();
    if (command.startsWith(u'-'))
        return UsageError(QTr("cli", "unknown option %1").arg(QuotedData(command)));
    return UsageError(QTr("cli", "unknown command %1: use draw or read").arg(QuotedData(command)));
}

}  // namespace tarvelon
