#pragma once

#include <sys/types.h>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

namespace tarvelon::testing {

/// What a child process left behind once it ended.
struct ProgramResult {
    int status = -1;      ///< exit status; -1: did not start, crashed or did not finish
    QByteArray out;       ///< standard output (empty when it went to a file)
    QString err;          ///< standard error, read as UTF-8
    QByteArray errBytes;  ///< standard error as written, byte for byte
};

/// How a child process is started; the defaults inherit everything and give it no input.
struct RunOptions {
    QByteArray input{};           ///< written to standard input, which is then closed
    QString stdinFile{};          ///< standard input from this file instead of `input`
    QString stdoutFile{};         ///< standard output into this file instead of `out`
    QStringList environment{};    ///< NAME=value settings on top of the inherited environment
    bool withoutDisplay = false;  ///< no DISPLAY or WAYLAND_DISPLAY, and a platform that needs one
};

/// Runs program with args in workDir and waits for it (30 s to start, 120 s to finish; a
/// program still running then is killed and comes back with status -1).
ProgramResult RunProgram(const QString& program, const QString& workDir, const QStringList& args,
                         const RunOptions& options = {});

/// Whether this machine lets a test mount file systems of its own, in a private user and mount
/// namespace (`unshare -rm`): the machine's own mounts and /dev are never touched.
bool PrivateMountsWork();

/// A small disk for one run: program runs as RunProgram runs it, but in a private mount
/// namespace in which a tmpfs of sizeKb is mounted on the directory mountPoint. The shell
/// commands before run first and after last, with $1 the mount point (the tmpfs and all on it
/// are gone once the run ends: after copies out what a test looks at). The program's status
/// comes back; 97 when the tmpfs could not be mounted or before failed.
ProgramResult RunOnSmallDisk(const QString& mountPoint, int sizeKb, const QString& before,
                             const QString& after, const QString& program, const QString& workDir,
                             const QStringList& args, const RunOptions& options = {});

/// Where a started child's standard streams go: each from or into a path, or inherited from
/// the test when its path is empty.
struct SpawnOptions {
    std::string stdinPath;   ///< opened for reading
    std::string stdoutPath;  ///< opened for writing as it is: it must exist, nothing is cut off
    std::string stderrPath;  ///< created, or emptied first
};

/// How a started child ended.
struct SpawnedResult {
    int status = -1;  ///< exit status, or 128 + the signal that ended it; -1: not waited for
    long peakKb = 0;  ///< the largest resident size the process had, as the system counts it
};

/// Starts program with args in workDir and returns at once, for a test that signals the
/// child while it works or measures what it took: its process id, or -1 when it did not start.
pid_t StartProgram(const std::string& program, const std::string& workDir,
                   const std::vector<std::string>& args, const SpawnOptions& options = {});

/// Waits for a child that StartProgram started, however long it takes.
SpawnedResult WaitProgram(pid_t pid);

}  // namespace tarvelon::testing
