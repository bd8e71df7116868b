#include "cli/command_line.h"

#include <fcntl.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStringList>
#include <QTemporaryFile>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "canvas/picture_loader.h"
#include "canvas/qimage_canvas.h"
#include "canvas/qt_text.h"
#include "cli/atomic_file.h"
#include "cli/find_symbol.h"
#include "cli/symbol_file.h"
#include "reader/decode_row.h"
#include "reader/read_barcode.h"

#ifndef TARVELON_VERSION
#define TARVELON_VERSION "unknown"
#endif

namespace tarvelon {
namespace {

constexpr int kExitOk = 0;
constexpr int kExitSomeFailed = 1;
constexpr int kExitUsage = 2;

constexpr int kMinScale = 1;
constexpr int kMaxScale = 20;
// Below this many lines per thread, starting a thread costs more than it saves.
constexpr qsizetype kLinesPerThread = 64;

constexpr char kHelp[] = R"(Usage: tarvelon                                 open the window
       tarvelon draw [OPTIONS] -o FILE DATA     draw one Code 39 symbol into FILE
       tarvelon draw [OPTIONS] -o DIR --batch LIST
                                                draw one symbol per line of LIST
       tarvelon read [--at X,Y] [--tries N] FILE...
                                                read the symbol in each picture
       tarvelon --help | --version

Drawing:
  -o, --output FILE    the picture to write; its extension (.png, .bmp, .svg) sets the
                       format, and "-" writes PNG to standard output
                         tarvelon draw -o label.png HELLO-42
                         tarvelon draw -o - HELLO-42 > label.png
  -o, --output DIR     with --batch: an existing directory for the pictures
      --batch LIST     one symbol per line of LIST ("-" reads standard input), written to
                       DIR/00001.png, DIR/00002.png, ... by line number; an empty line is
                       skipped but keeps its number; LF and CR LF both end a line
                         tarvelon draw -o labels --batch parts.txt
                         printf 'A1\nB2\n' | tarvelon draw -o labels --batch -
      --format FORMAT  with --batch: png (default), bmp or svg
                         tarvelon draw -o labels --batch parts.txt --format svg
      --no-print-optimize
                       narrow spaces of 1 and wide of 3 columns (default 2 and 4)
                         tarvelon draw --no-print-optimize -o small.png A1
      --no-text        no human-readable line under the bars
                         tarvelon draw --no-text -o bars.bmp A1
      --check          add the modulo-43 check character
                         tarvelon draw --check -o checked.png A1
      --scale N        every canvas pixel becomes N x N picture pixels, 1 to 20
                       (default 1); the text is drawn N times larger
                         tarvelon draw --scale 4 -o print.png A1

Reading:
      --at X,Y         read from just right of column X on row Y, as a click on the
                       window's canvas does; X and Y may be negative. Without --at the
                       symbol is looked for: rows from the middle out, each start left of
                       a black run after at least 10 non-black pixels
                         tarvelon read --at 19,25 scan.bmp
      --tries N        with --at: also try the rows below Y, N rows in all (1 to 12;
                       values outside are clamped; default 1)
                         tarvelon read --at 19,20 --tries 5 scan.bmp
  FILE "-"             reads the picture from standard input
                         tarvelon read - < scan.png

  --                   ends the options, so that DATA may begin with "-"
                         tarvelon draw -o minus.png -- -42
  -h, --help           show this help
  -V, --version        show the version

Output of read: the data, one line per picture; with several pictures, each line is
FILE, a tab, and the data. Errors go to standard error.

Exit status:
  0  every symbol was drawn, every picture decoded
  1  some batch line was refused, or some picture did not decode
  2  a usage error, refused DATA, or a file that could not be read or written
)";

void PrintLine(std::FILE* stream, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream);
    std::fputc('\n', stream);
}

void PrintError(const QString& message) {
    PrintLine(stderr, QStringLiteral("tarvelon: ") + message);
}

int UsageError(const QString& message) {
    PrintError(message);
    std::fputs("Try 'tarvelon --help' for more information.\n", stderr);
    return kExitUsage;
}

QString Quoted(const QString& text) { return u'\'' + text + u'\''; }

// Qt's warnings (an image plugin complaining about a broken file) would duplicate our own
// message about the same file; only serious trouble gets through.
void QuietMessageHandler(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtCriticalMsg || type == QtFatalMsg) PrintError(message);
}

// libpng reports some broken files straight to standard error, past Qt's message handler;
// while a picture is decoded, standard error goes nowhere, so the only message about a
// file is ours.
class StderrSilenced {
  public:
    StderrSilenced() {
        std::fflush(stderr);
        m_saved = ::dup(STDERR_FILENO);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (m_saved >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
        if (null >= 0) ::close(null);
    }
    ~StderrSilenced() {
        std::fflush(stderr);
        if (m_saved >= 0) {
            ::dup2(m_saved, STDERR_FILENO);
            ::close(m_saved);
        }
    }
    StderrSilenced(const StderrSilenced&) = delete;
    StderrSilenced& operator=(const StderrSilenced&) = delete;

  private:
    int m_saved = -1;
};

// Walks the arguments after the command: options in any order before "--", with their
// values as the next argument or after "=".
class Arguments {
  public:
    explicit Arguments(QStringList args) : m_args(std::move(args)) {}

    bool AtEnd() const { return m_next >= m_args.size(); }

    /// The next argument; sets isOption and splits "--name=value".
    QString Next(bool* isOption) {
        QString arg = m_args[m_next++];
        m_inlineValue.reset();
        *isOption = false;
        if (m_afterDashes || arg == u"-" || !arg.startsWith(u'-')) return arg;
        if (arg == u"--") {
            m_afterDashes = true;
            return Next(isOption);
        }
        *isOption = true;
        if (arg.startsWith(u"--")) {
            const qsizetype eq = arg.indexOf(u'=');
            if (eq > 0) {
                m_inlineValue = arg.mid(eq + 1);
                arg.truncate(eq);
            }
        }
        return arg;
    }

    /// The value of option name; false (with the message printed) when it is missing.
    bool Value(const QString& name, QString* value) {
        if (m_inlineValue) {
            *value = *m_inlineValue;
            m_inlineValue.reset();
            return true;
        }
        if (AtEnd()) {
            UsageError(QStringLiteral("option %1 needs a value").arg(name));
            return false;
        }
        *value = m_args[m_next++];
        return true;
    }

    bool HasInlineValue() const { return m_inlineValue.has_value(); }

  private:
    QStringList m_args;
    qsizetype m_next = 0;
    bool m_afterDashes = false;
    std::optional<QString> m_inlineValue;
};

bool ParseInt(const QString& text, qint64 low, qint64 high, qint64* value) {
    bool ok = false;
    const qint64 parsed = text.trimmed().toLongLong(&ok, 10);
    if (!ok || text.trimmed() != text || parsed < low || parsed > high) return false;
    *value = parsed;
    return true;
}

int UnknownOption(const QString& command, const QString& option) {
    return UsageError(QStringLiteral("%1: unknown option %2").arg(command, Quoted(option)));
}

int NoValueExpected(const QString& command, const QString& option) {
    return UsageError(QStringLiteral("%1: option %2 takes no value").arg(command, option));
}

// A Qt application on the offscreen platform: fonts and painting without a display.
struct HeadlessApp {
    HeadlessApp() {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app.emplace(m_argc, m_argv);
    }
    int m_argc = 1;
    char m_name[9] = "tarvelon";
    char* m_argv[2] = {m_name, nullptr};
    std::optional<QGuiApplication> app;
};

bool ReadAllInput(const QString& name, QByteArray* bytes, QString* error) {
    QFile file;
    if (name == u"-") {
        if (!file.open(stdin, QIODevice::ReadOnly)) {
            *error = file.errorString();
            return false;
        }
    } else {
        const QFileInfo info(name);
        if (!info.exists()) {
            *error = DescribeEnglish(PictureError::Missing);
            return false;
        }
        if (info.isDir()) {
            *error = DescribeEnglish(PictureError::IsDirectory);
            return false;
        }
        file.setFileName(name);
        if (!file.open(QIODevice::ReadOnly)) {
            *error = DescribeEnglish(PictureError::Unreadable) + QStringLiteral(" (") +
                     file.errorString() + u')';
            return false;
        }
    }
    *bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        *error = file.errorString();
        return false;
    }
    return true;
}

QString InputName(const QString& name) {
    return name == u"-" ? QStringLiteral("standard input") : Quoted(name);
}

// ---- draw ----

struct DrawRequest {
    BarOptions options;
    int scale = 1;
    QString output;
    QString batchList;
    bool batch = false;
    std::optional<SymbolFormat> format;
    QString data;
    bool hasData = false;
};

// The directory must exist and take a new file before any symbol is drawn.
QString CheckOutputDirectory(const QString& dir) {
    const QFileInfo info(dir);
    if (!info.exists()) return QStringLiteral("no such directory");
    if (!info.isDir()) return QStringLiteral("not a directory");
    QTemporaryFile probe(QDir(dir).filePath(QStringLiteral(".tarvelon-probe-XXXXXX")));
    if (!probe.open())
        return QStringLiteral("directory not writable (%1)").arg(probe.errorString());
    return {};
}

int DrawOne(const DrawRequest& request) {
    SymbolFormat format = SymbolFormat::Png;
    const bool toStdout = request.output == u"-";
    if (!toStdout && !FormatFromName(request.output, true, &format)) {
        return UsageError(
            QStringLiteral("draw: cannot tell the format of %1: use .png, .bmp or .svg")
                .arg(Quoted(request.output)));
    }
    if (!toStdout) {
        const QFileInfo info(request.output);
        if (info.isDir()) {
            PrintError(
                QStringLiteral("cannot write %1: is a directory").arg(Quoted(request.output)));
            return kExitUsage;
        }
        const QFileInfo parent(info.absolutePath());
        if (!parent.isDir()) {
            PrintError(QStringLiteral("cannot write %1: no such directory %2")
                           .arg(Quoted(request.output), Quoted(info.path())));
            return kExitUsage;
        }
    }
    HeadlessApp app;
    SymbolEncoder encoder(request.options, request.scale, format);
    const EncodedSymbol symbol = encoder.Encode(ToU16(request.data));
    if (!symbol.ok()) {
        PrintError(QStringLiteral("cannot draw %1: %2").arg(Quoted(request.data), symbol.error));
        return kExitUsage;
    }
    if (toStdout) {
        QFile out;
        if (!out.open(stdout, QIODevice::WriteOnly) ||
            out.write(symbol.bytes) != symbol.bytes.size() || !out.flush()) {
            PrintError(QStringLiteral("cannot write standard output: %1").arg(out.errorString()));
            return kExitUsage;
        }
        return kExitOk;
    }
    if (const QString error = WriteFileAtomically(request.output, symbol.bytes, true);
        !error.isEmpty()) {
        PrintError(QStringLiteral("cannot write %1: %2").arg(Quoted(request.output), error));
        return kExitUsage;
    }
    return kExitOk;
}

struct BatchLine {
    qsizetype number;  // 1-based
    QString data;
};

std::vector<BatchLine> SplitLines(const QByteArray& bytes) {
    std::vector<BatchLine> lines;
    qsizetype number = 0;
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0) end = bytes.size();
        ++number;
        qsizetype length = end - start;
        if (length > 0 && bytes[end - 1] == '\r') --length;
        if (length > 0)
            lines.push_back({number, QString::fromUtf8(bytes.constData() + start, length)});
        start = end + 1;
    }
    return lines;
}

int DrawBatch(const DrawRequest& request) {
    const SymbolFormat format = request.format.value_or(SymbolFormat::Png);
    if (const QString error = CheckOutputDirectory(request.output); !error.isEmpty()) {
        PrintError(QStringLiteral("cannot write to %1: %2").arg(Quoted(request.output), error));
        return kExitUsage;
    }
    QByteArray listBytes;
    QString readError;
    if (!ReadAllInput(request.batchList, &listBytes, &readError)) {
        PrintError(
            QStringLiteral("cannot read %1: %2").arg(InputName(request.batchList), readError));
        return kExitUsage;
    }
    const std::vector<BatchLine> lines = SplitLines(listBytes);
    const QDir dir(request.output);
    const QString extension = FormatExtension(format);

    HeadlessApp app;
    std::vector<QString> refusals(lines.size());
    std::atomic<std::size_t> nextLine{0};
    std::atomic<bool> stop{false};
    std::mutex writeErrorMutex;
    QString writeError;

    // Each thread draws on its own canvas; the files are the same whichever thread draws.
    auto work = [&] {
        SymbolEncoder encoder(request.options, request.scale, format);
        for (std::size_t i = nextLine++; i < lines.size() && !stop; i = nextLine++) {
            const EncodedSymbol symbol = encoder.Encode(ToU16(lines[i].data));
            if (!symbol.ok()) {
                refusals[i] = symbol.error;
                continue;
            }
            const QString path = dir.filePath(
                QStringLiteral("%1.%2").arg(lines[i].number, 5, 10, QChar(u'0')).arg(extension));
            if (const QString error = WriteFileAtomically(path, symbol.bytes, false);
                !error.isEmpty()) {
                const std::lock_guard lock(writeErrorMutex);
                if (writeError.isEmpty()) {
                    writeError = QStringLiteral("cannot write %1: %2").arg(Quoted(path), error);
                }
                stop = true;
            }
        }
    };
    const std::size_t threadCount = std::clamp<std::size_t>(
        lines.size() / kLinesPerThread, 1, std::max(1u, std::thread::hardware_concurrency()));
    std::vector<std::thread> threads;
    for (std::size_t t = 1; t < threadCount; ++t) threads.emplace_back(work);
    work();
    for (std::thread& thread : threads) thread.join();

    const QString listName =
        request.batchList == u"-" ? QStringLiteral("standard input") : request.batchList;
    bool anyRefused = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (refusals[i].isEmpty()) continue;
        anyRefused = true;
        PrintError(QStringLiteral("%1:%2: cannot draw %3: %4")
                       .arg(listName)
                       .arg(lines[i].number)
                       .arg(Quoted(lines[i].data), refusals[i]));
    }
    if (writeError.isEmpty()) {
        if (const QString error = FlushToDisk(request.output); !error.isEmpty()) {
            writeError =
                QStringLiteral("cannot flush %1 to disk: %2").arg(Quoted(request.output), error);
        }
    }
    if (!writeError.isEmpty()) {
        PrintError(writeError);
        return kExitUsage;
    }
    return anyRefused ? kExitSomeFailed : kExitOk;
}

int RunDraw(Arguments args) {
    const QString command = QStringLiteral("draw");
    DrawRequest request;
    bool hasOutput = false;
    while (!args.AtEnd()) {
        bool isOption = false;
        const QString arg = args.Next(&isOption);
        if (!isOption) {
            if (request.hasData) {
                return UsageError(QStringLiteral("draw: more than one DATA (%1 and %2); quote data "
                                                 "with spaces")
                                      .arg(Quoted(request.data), Quoted(arg)));
            }
            request.data = arg;
            request.hasData = true;
            continue;
        }
        const bool flag = arg == u"--no-print-optimize" || arg == u"--no-text" || arg == u"--check";
        if (flag && args.HasInlineValue()) return NoValueExpected(command, arg);
        if (arg == u"--no-print-optimize") {
            request.options.PrintOptimize = 0;
        } else if (arg == u"--no-text") {
            request.options.HumanReadable = 0;
        } else if (arg == u"--check") {
            request.options.CheckChar = 1;
        } else if (arg == u"--scale") {
            QString value;
            if (!args.Value(arg, &value)) return kExitUsage;
            qint64 scale = 0;
            if (!ParseInt(value, kMinScale, kMaxScale, &scale)) {
                return UsageError(
                    QStringLiteral("draw: --scale %1: not a whole number from %2 to %3")
                        .arg(Quoted(value))
                        .arg(kMinScale)
                        .arg(kMaxScale));
            }
            request.scale = int(scale);
        } else if (arg == u"-o" || arg == u"--output") {
            if (!args.Value(arg, &request.output)) return kExitUsage;
            if (request.output.isEmpty())
                return UsageError(QStringLiteral("draw: %1 is empty").arg(arg));
            hasOutput = true;
        } else if (arg == u"--batch") {
            if (!args.Value(arg, &request.batchList)) return kExitUsage;
            if (request.batchList.isEmpty())
                return UsageError(QStringLiteral("draw: --batch is empty"));
            request.batch = true;
        } else if (arg == u"--format") {
            QString value;
            if (!args.Value(arg, &value)) return kExitUsage;
            SymbolFormat format;
            if (!FormatFromName(value, false, &format)) {
                return UsageError(
                    QStringLiteral("draw: --format %1: not png, bmp or svg").arg(Quoted(value)));
            }
            request.format = format;
        } else if (arg == u"-h" || arg == u"--help") {
            std::fputs(kHelp, stdout);
            return kExitOk;
        } else {
            return UnknownOption(command, arg);
        }
    }
    if (!hasOutput) return UsageError(QStringLiteral("draw: no output given (-o FILE or -o DIR)"));
    if (request.batch) {
        if (request.hasData) {
            return UsageError(
                QStringLiteral("draw: DATA %1 given with --batch; the data comes from the list")
                    .arg(Quoted(request.data)));
        }
        if (request.output == u"-") {
            return UsageError(
                QStringLiteral("draw: --batch writes into a directory, not to standard output"));
        }
        return DrawBatch(request);
    }
    if (request.format) {
        return UsageError(
            QStringLiteral("draw: --format goes with --batch; FILE's extension sets the format"));
    }
    if (!request.hasData) return UsageError(QStringLiteral("draw: no DATA given"));
    if (request.data.isEmpty()) return UsageError(QStringLiteral("draw: DATA is empty"));
    return DrawOne(request);
}

// ---- read ----

int RunRead(Arguments args) {
    const QString command = QStringLiteral("read");
    std::optional<std::pair<std::int32_t, std::int32_t>> at;
    std::optional<std::int32_t> tries;
    QStringList files;
    constexpr qint64 kIntMin = std::numeric_limits<std::int32_t>::min();
    constexpr qint64 kIntMax = std::numeric_limits<std::int32_t>::max();
    while (!args.AtEnd()) {
        bool isOption = false;
        const QString arg = args.Next(&isOption);
        if (!isOption) {
            files << arg;
        } else if (arg == u"--at") {
            QString value;
            if (!args.Value(arg, &value)) return kExitUsage;
            const QStringList parts = value.split(u',');
            qint64 x = 0, y = 0;
            if (parts.size() != 2 || !ParseInt(parts[0], kIntMin, kIntMax, &x) ||
                !ParseInt(parts[1], kIntMin, kIntMax, &y)) {
                return UsageError(
                    QStringLiteral("read: --at %1: not two whole numbers X,Y (like 19,25)")
                        .arg(Quoted(value)));
            }
            at = {std::int32_t(x), std::int32_t(y)};
        } else if (arg == u"--tries") {
            QString value;
            if (!args.Value(arg, &value)) return kExitUsage;
            qint64 n = 0;
            if (!ParseInt(value, std::numeric_limits<qint64>::min(),
                          std::numeric_limits<qint64>::max(), &n)) {
                return UsageError(
                    QStringLiteral("read: --tries %1: not a whole number").arg(Quoted(value)));
            }
            // The reader clamps to 1..12 itself; this only keeps the number in its range.
            tries = std::int32_t(std::clamp<qint64>(n, kIntMin, kIntMax));
        } else if (arg == u"-h" || arg == u"--help") {
            std::fputs(kHelp, stdout);
            return kExitOk;
        } else {
            return UnknownOption(command, arg);
        }
    }
    if (files.isEmpty()) return UsageError(QStringLiteral("read: no FILE given"));
    if (tries && !at) return UsageError(QStringLiteral("read: --tries goes with --at"));
    if (files.count(QStringLiteral("-")) > 1) {
        return UsageError(QStringLiteral("read: standard input (\"-\") can be read only once"));
    }

    // Loading and reading a picture needs no fonts and no platform, so no application object
    // is made: that is most of the start-up time of a read.
    int status = kExitOk;
    QImageCanvas canvas;
    const bool several = files.size() > 1;
    for (const QString& file : files) {
        QByteArray bytes;
        LoadedPicture loaded;
        QString error;
        if (file == u"-") {
            if (!ReadAllInput(file, &bytes, &error)) {
                // error already says why
            } else if (bytes.isEmpty()) {
                error = QStringLiteral("empty input");
            } else {
                const StderrSilenced quiet;
                loaded = LoadPictureData(bytes);
            }
        } else {
            const QFileInfo info(file);
            if (info.isFile() && info.size() == 0) {
                error = QStringLiteral("empty file");
            } else {
                const StderrSilenced quiet;
                loaded = LoadPicture(file);
            }
        }
        if (error.isEmpty() && !loaded.ok()) {
            error = DescribeEnglish(loaded.error);
            if (!loaded.detail.isEmpty()) error += QStringLiteral(" (") + loaded.detail + u')';
        }
        if (!error.isEmpty()) {
            PrintError(QStringLiteral("cannot read %1: %2").arg(InputName(file), error));
            status = std::max(status, kExitUsage);
            continue;
        }
        canvas.SetPicture(loaded.picture);
        const std::u16string result =
            at ? ReadBarcode(canvas, at->first, at->second, tries.value_or(1), 3)
               : FindSymbol(canvas, canvas.SizePx().width(), canvas.SizePx().height());
        if (IsReadError(result)) {
            PrintError(QStringLiteral("%1: %2").arg(
                file == u"-" ? QStringLiteral("standard input") : file, ToQString(result)));
            status = std::max(status, kExitSomeFailed);
            continue;
        }
        PrintLine(stdout, several ? file + u'\t' + ToQString(result) : ToQString(result));
    }
    std::fflush(stdout);
    return status;
}

}  // namespace

int RunCommandLine(int argc, char** argv) {
    qInstallMessageHandler(QuietMessageHandler);
    // Qt's application object would take arguments such as "-reverse" for itself, so ours
    // are copied first and it gets none of them.
    QStringList args;
    for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    const QString command = args.takeFirst();
    if (command == u"draw") return RunDraw(Arguments(args));
    if (command == u"read") return RunRead(Arguments(args));
    if (command == u"-h" || command == u"--help") {
        std::fputs(kHelp, stdout);
        return kExitOk;
    }
    if (command == u"-V" || command == u"--version") {
        std::printf("tarvelon %s\n", TARVELON_VERSION);
        return kExitOk;
    }
    if (command.startsWith(u'-'))
        return UsageError(QStringLiteral("unknown option %1").arg(Quoted(command)));
    return UsageError(QStringLiteral("unknown command %1: use draw or read").arg(Quoted(command)));
}

}  // namespace tarvelon
