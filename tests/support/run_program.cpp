#include "support/run_program.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

namespace tarvelon::testing {

ProgramResult RunProgram(const QString& program, const QString& workDir, const QStringList& args,
                         const RunOptions& options) {
    QProcess process;
    if (!options.stdoutFile.isEmpty()) process.setStandardOutputFile(options.stdoutFile);
    if (!options.stdinFile.isEmpty()) process.setStandardInputFile(options.stdinFile);
    if (!options.environment.isEmpty() || options.withoutDisplay) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString& setting : options.environment)
            env.insert(setting.section(u'=', 0, 0), setting.section(u'=', 1));
        // xcb with no display to connect to: a program that touched the display fails.
        if (options.withoutDisplay) {
            env.remove(QStringLiteral("DISPLAY"));
            env.remove(QStringLiteral("WAYLAND_DISPLAY"));
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        }
        process.setProcessEnvironment(env);
    }
    process.setWorkingDirectory(workDir);
    process.start(program, args);
    if (!process.waitForStarted(30000)) return {};
    if (options.stdinFile.isEmpty()) {
        process.write(options.input);
        process.closeWriteChannel();
    }
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    ProgramResult result;
    result.out = process.readAllStandardOutput();
    result.errBytes = process.readAllStandardError();
    result.err = QString::fromUtf8(result.errBytes);
    if (process.exitStatus() == QProcess::NormalExit) result.status = process.exitCode();
    return result;
}

bool PrivateMountsWork() {
    static const bool works = [] {
        QProcess process;
        process.start(QStringLiteral("unshare"),
                      {QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"),
                       QStringLiteral("mount -t tmpfs -o size=16k tarvelon-test /mnt")});
        return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit &&
               process.exitCode() == 0;
    }();
    return works;
}

ProgramResult RunOnSmallDisk(const QString& mountPoint, int sizeKb, const QString& before,
                             const QString& after, const QString& program, const QString& workDir,
                             const QStringList& args, const RunOptions& options) {
    const QString script = QStringLiteral(
                               "mount -t tmpfs -o size=%1k tarvelon-test \"$1\" || exit 97\n"
                               "( %2\n) || exit 97\n"
                               "shift\n"
                               "\"$@\"\n"
                               "status=$?\n"
                               "set -- \"%3\"\n"
                               "%4\n"
                               "exit $status\n")
                               .arg(QString::number(sizeKb), before.isEmpty() ? QStringLiteral(":") : before, mountPoint,
                                    after.isEmpty() ? QStringLiteral(":") : after);
    QStringList wrapped{QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"), script,
                        QStringLiteral("sh"), mountPoint, program};
    wrapped += args;
    return RunProgram(QStringLiteral("unshare"), workDir, wrapped, options);
}

}  // namespace tarvelon::testing
