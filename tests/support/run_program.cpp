/*
 * Runs child processes for tests in two ways. The Qt route starts a program, feeds its input,
 * waits within time limits and gathers its output; the small-disk run goes through it too,
 * wrapping the program in a shell script under unshare. The POSIX route splits starting from
 * waiting: the process id from the start goes to the wait, which reaps the child and reads its
 * memory peak. Failures come back as status or id -1 rather than as exceptions.
 */
#include "support/run_program.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

extern char** environ;

namespace tarvelon::testing {

ProgramResult RunProgram(const QString& program, const QString& workDir, const QStringList& args,
                         const RunOptions& options) {
    QProcess process;
    if (!options.stdoutFile.isEmpty()) process.setStandardOutputFile(options.stdoutFile);
    if (!options.stdinFile.isEmpty()) process.setStandardInputFile(options.stdinFile);
    if (!options.environment.isEmpty() || options.withoutDisplay) {
        // setProcessEnvironment replaces the whole environment, so the settings are laid over a
        // copy of the inherited one. Only the first "=" splits a setting: "A=b=c" sets A to "b=c".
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
    // Closing the channel even after empty input gives a child that reads standard input an end of
    // file instead of a wait until the timeout.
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
    // A crashed child keeps status -1, though its output is still returned.
    if (process.exitStatus() == QProcess::NormalExit) result.status = process.exitCode();
    return result;
}

bool PrivateMountsWork() {
    // The static runs the probe once per test process; later calls reuse its answer.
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
    // The subshell keeps a cd or exit in before from affecting the script. After shift, "$@" is
    // the program with its arguments; its status is saved before after can overwrite $?, and set
    // restores the mount point as $1. The four-argument arg() substitutes in one pass, so a "%1"
    // inside before stays as written.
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
    // The second sh becomes $0, which makes mountPoint $1.
    QStringList wrapped{QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"), script,
                        QStringLiteral("sh"), mountPoint, program};
    wrapped += args;
    return RunProgram(QStringLiteral("unshare"), workDir, wrapped, options);
}

pid_t StartProgram(const std::string& program, const std::string& workDir,
                   const std::vector<std::string>& args, const SpawnOptions& options) {
    std::vector<std::string> copies{program};
    copies.insert(copies.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers are taken once copies is complete, since growing it could move the strings.
    for (std::string& arg : copies) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!options.stdinPath.empty())
        posix_spawn_file_actions_addopen(&actions, 0, options.stdinPath.c_str(), O_RDONLY, 0);
    if (!options.stdoutPath.empty())
        posix_spawn_file_actions_addopen(&actions, 1, options.stdoutPath.c_str(), O_WRONLY, 0);
    if (!options.stderrPath.empty())
        posix_spawn_file_actions_addopen(&actions, 2, options.stderrPath.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // File actions run in the order added, so relative stream paths resolve against the test's own
    // directory.
    if (!workDir.empty()) posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());
    pid_t pid = -1;
    const int error = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : -1;
}

SpawnedResult WaitProgram(pid_t pid) {
    SpawnedResult result;
    // wait4 would take -1 or 0 as a wait for other children.
    if (pid <= 0) return result;
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) != pid) return result;
    // Exit code 3 gives 3; death by signal 9 gives 137.
    result.status = WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
    result.peakKb = usage.ru_maxrss;
    return result;
}

}  // namespace tarvelon::testing
