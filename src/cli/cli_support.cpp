/*
 * Shared groundwork for the commands: messages, number parsing, whole-input reading, argument
 * walking and the silencing of stderr. UsageError and its wrappers print through PrintError and
 * return the exit status, so a command can return their result directly. The parsers and readers
 * return false on failure instead. Arguments is walked in a fixed order: AtEnd, then Next, then
 * Value for an option that takes one, because each Next discards an inline value nobody fetched.
 */
#include "cli/cli_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstring>

#include "canvas/picture_loader.h"
#include "canvas/qt_text.h"
#include "lang/qt_catalogue.h"
#include "symbology/symbol_text.h"

namespace tarvelon {

void PrintLine(std::FILE* stream, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    PrintLineUtf8(stream, std::string_view(bytes.constData(), std::size_t(bytes.size())));
}

// Data may hold any character; in a message each control character is shown as an escape,
// so that one message stays one line and no terminal control sequence reaches the screen.
void PrintError(const QString& message) {
    PrintLine(stderr, QStringLiteral("tarvelon: ") + ToQString(EscapeControls(ToU16(message))));
}

int UsageError(const QString& message) {
    PrintError(message);
    PrintLine(stderr, QTr("cli", "Try 'tarvelon --help' for more information."));
    return kExitUsage;
}

int UnknownOption(const QString& command, const QString& option) {
    return UsageError(QTr("cli", "%1: unknown option %2").arg(command, QuotedData(option)));
}

int NoValueExpected(const QString& command, const QString& option) {
    return UsageError(QTr("cli", "%1: option %2 takes no value").arg(command, option));
}

// Adds the quotes and nothing else; control characters in the text are left for PrintError to
// escape.
QString Quoted(const QString& text) { return u'\'' + text + u'\''; }

QString QuotedData(const QString& text) {
    return QString::fromStdString(QuotedDataUtf8(ToU16(text)));
}

bool FullAsciiSymbols(const QString& data, std::u16string* symbol, QString* error) {
    FullAsciiText encoded = EncodeFullAscii(ToU16(data));
    if (!encoded.ok()) {
        // The position counts UTF-16 units, so the conversion to UCS-4 joins a surrogate pair into
        // one character. The code is padded to four digits: E9 is shown as U+00E9, while 1F600
        // stays as it is.
        const char32_t c = data.mid(qsizetype(encoded.nonAsciiAt)).toUcs4().value(0);
        *error = QTr("cli", "%1 (U+%2) is not ASCII, which --full-ascii cannot encode")
                     .arg(Quoted(QString::fromUcs4(&c, 1)))
                     .arg(QString::number(uint(c), 16).toUpper().rightJustified(4, u'0'));
        return false;
    }
    *symbol = std::move(encoded.symbol);
    return true;
}

QString InputName(const QString& name) {
    return name == u"-" ? QTr("read", "standard input") : Quoted(name);
}

// Strict: surrounding spaces, trailing text and values outside low..high all fail and leave *value
// alone. With 1..20, "7" gives 7, but " 7" and "21" are refused.
bool ParseInt(const QString& text, qint64 low, qint64 high, qint64* value) {
    bool ok = false;
    const qint64 parsed = text.trimmed().toLongLong(&ok, 10);
    if (!ok || text.trimmed() != text || parsed < low || parsed > high) return false;
    *value = parsed;
    return true;
}

// Unlike ParseInt, a whole number out of range is moved to the nearer end. With 1..20, "-5" gives
// 1 and "99999999999999999999" gives 20; "", "+" and "4x" still fail.
bool ParseClampedInt(const QString& text, qint64 low, qint64 high, qint64* value) {
    qsizetype digitsFrom = 0;
    if (!text.isEmpty() && (text[0] == u'-' || text[0] == u'+')) digitsFrom = 1;
    if (digitsFrom == text.size()) return false;
    // Checking every digit here is what lets a failed conversion below mean overflow and nothing
    // else.
    for (qsizetype i = digitsFrom; i < text.size(); ++i) {
        if (text[i] < u'0' || text[i] > u'9') return false;
    }
    bool ok = false;
    const qint64 parsed = text.toLongLong(&ok, 10);
    // Only a number beyond 64 bits fails to convert now; its sign says which end it is.
    if (!ok) {
        *value = text[0] == u'-' ? low : high;
    } else {
        *value = std::clamp(parsed, low, high);
    }
    return true;
}

QString NotWrittenLines(const QString& listName, const std::vector<qsizetype>& numbers,
                        const std::vector<LineFate>& fates, qsizetype nextNumber) {
    // From the tail on nothing was written: once a batch stops, no later line is.
    std::size_t tail = numbers.size();
    while (tail > 0 && fates[tail - 1] != LineFate::Written) --tail;
    while (tail < numbers.size() && fates[tail] == LineFate::Refused) ++tail;
    // When no unwritten tail is left, nextNumber starts the rest; zero there means nothing
    // follows, and the last clause is left out.
    const qsizetype restFrom = tail < numbers.size() ? numbers[tail] : nextNumber;
    std::vector<qsizetype> single;
    for (std::size_t i = 0; i < tail; ++i) {
        if (fates[i] == LineFate::NotWritten) single.push_back(numbers[i]);
    }
    QStringList ranges;
    for (std::size_t i = 0; i < single.size();) {
        // Runs are joined by line number, not by index, so 2 and 4 stay apart even when they are
        // neighbours in the list.
        std::size_t last = i;
        while (last + 1 < single.size() && single[last + 1] == single[last] + 1) ++last;
        ranges << (last == i ? QString::number(single[i])
                             : QStringLiteral("%1-%2").arg(single[i]).arg(single[last]));
        i = last + 1;
    }
    QString text;
    if (!ranges.isEmpty()) {
        text = (single.size() == 1 ? QTr("cli", "line %1") : QTr("cli", "lines %1"))
                   .arg(ranges.join(QStringLiteral(", ")));
    }
    if (restFrom > 0) {
        const QString rest = QTr("cli", "every line from %1 on").arg(restFrom);
        text = text.isEmpty() ? rest : QTr("cli", "%1 and %2").arg(text, rest);
    }
    return text.isEmpty() ? text : QTr("cli", "%1: not written: %2").arg(listName, text);
}

// Debug, info and warning messages from Qt are dropped.
void QuietMessageHandler(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtCriticalMsg || type == QtFatalMsg) PrintError(message);
}

// On failure *error holds the reason, and *kind too unless kind is null.
bool ReadAllInput(const QString& name, QByteArray* bytes, QString* error, ErrorKind* kind) {
    const auto failed = [&](ErrorKind why, QString reason) {
        *error = std::move(reason);
        if (kind) *kind = why;
        return false;
    };
    const auto tooLarge = [&] {
        return failed(ErrorKind::TooLarge, QTr("read", "picture too large (more than %1 MB)")
                                               .arg(QString::number(kMaxPictureFileBytes >> 20)));
    };
    QFile file;
    if (name == u"-") {
        if (!file.open(stdin, QIODevice::ReadOnly))
            return failed(ErrorKind::Unreadable, file.errorString());
    } else {
        const QFileInfo info(name);
        if (!info.exists())
            return failed(ErrorKind::NoSuchFile, DescribeEnglish(PictureError::Missing));
        if (info.isDir())
            return failed(ErrorKind::IsDirectory, DescribeEnglish(PictureError::IsDirectory));
        // An early refusal that spares the reading; the loop below still enforces the limit, since
        // a file can grow or report no useful size.
        if (info.size() > kMaxPictureFileBytes) return tooLarge();
        file.setFileName(name);
        if (!file.open(QIODevice::ReadOnly)) {
            return failed(ErrorKind::Unreadable, DescribeEnglish(PictureError::Unreadable) +
                                                     QStringLiteral(" (") + file.errorString() +
                                                     u')');
        }
    }
    // Read in pieces up to one byte past the limit: a pipe's length is known only at its end.
    // The pieces go straight into the buffer, which grows by realloc (large blocks move by
    // remapping, not copying), so that memory never holds much more than what was read.
    constexpr qint64 kPieceBytes = qint64{1} << 20;
    bytes->clear();
    qint64 size = 0;
    for (;;) {
        // Never zero, because size is at most the limit here; at exactly the limit one more byte
        // is asked for, which tells a full-size input from one that is too large.
        const qint64 want = std::min(kPieceBytes, kMaxPictureFileBytes + 1 - size);
        // Doubling keeps the number of reallocations small: with 4 MiB read, room for 8 MiB is
        // reserved, but never more than the limit plus one byte.
        if (bytes->capacity() < size + want)
            bytes->reserve(std::min<qint64>(std::max(2 * size, size + want), kMaxPictureFileBytes + 1));
        bytes->resize(size + want);
        const qint64 got = file.read(bytes->data() + size, want);
        // Both the end of input and a read error stop the loop; file.error() tells them apart
        // afterwards.
        if (got <= 0) break;
        size += got;
        if (size > kMaxPictureFileBytes) {
            *bytes = QByteArray();
            return tooLarge();
        }
    }
    // Cuts off the part of the last piece that was not filled.
    bytes->resize(size);
    if (file.error() != QFileDevice::NoError) {
        bytes->clear();
        return failed(ErrorKind::Unreadable, file.errorString());
    }
    return true;
}

// Works on the descriptor, so it also hides what libraries write straight to it, and it does so
// for the whole process. The flush sends text already buffered to the old destination first.
StderrSilenced::StderrSilenced() {
    std::fflush(stderr);
    m_saved = ::dup(STDERR_FILENO);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    // Without a saved copy stderr could not be brought back, so it is then left alone.
    if (m_saved >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
    if (null >= 0) ::close(null);
}

void StderrSilenced::Show() {
    std::fflush(stderr);
    if (m_saved >= 0) ::dup2(m_saved, STDERR_FILENO);
}

// Uses the copy the constructor saved and makes no new one, so Show and Hide can alternate freely.
void StderrSilenced::Hide() {
    std::fflush(stderr);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (m_saved >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
    if (null >= 0) ::close(null);
}

StderrSilenced::~StderrSilenced() {
    std::fflush(stderr);
    if (m_saved >= 0) {
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
    }
}

// A final "--" counts as the end: after "a" in "a --" nothing is left. Next relies on this when it
// steps over the dashes.
bool Arguments::AtEnd() const {
    qsizetype next = m_next;
    if (!m_afterDashes && next < m_args.size() && m_args[next] == u"--") ++next;
    return next >= m_args.size();
}

QString Arguments::Next(bool* isOption) {
    assert(!AtEnd());
    QString arg = m_args[m_next++];
    m_inlineValue.reset();
    *isOption = false;
    if (!m_afterDashes && arg == u"--") {
        // AtEnd has checked that something follows; whatever it is, it is not an option.
        m_afterDashes = true;
        return m_args[m_next++];
    }
    // A lone "-" is an ordinary argument, the name ReadAllInput takes for standard input.
    if (m_afterDashes || arg == u"-" || !arg.startsWith(u'-')) return arg;
    *isOption = true;
    if (arg.startsWith(u"--")) {
        // Split at the first "=", so "--name=a=b" gives the option "--name" and the value "a=b".
        const qsizetype eq = arg.indexOf(u'=');
        if (eq > 0) {
            m_inlineValue = arg.mid(eq + 1);
            arg.truncate(eq);
        }
    } else if (arg.size() > 2 && m_lettersWithValue.contains(arg.left(2))) {
        // For a letter that takes a value, "-s4" and "-s=4" both give "4"; other letter groups
        // come back whole.
        m_inlineValue = arg.mid(arg[2] == u'=' ? 3 : 2);
        arg.truncate(2);
    }
    return arg;
}

// An inline value wins, even an empty one as in "--name=". On false the usage message has already
// been printed.
bool Arguments::Value(const QString& name, QString* value) {
    if (m_inlineValue) {
        *value = *m_inlineValue;
        m_inlineValue.reset();
        return true;
    }
    // The next argument is the value whatever it is, "--" too.
    if (m_next >= m_args.size()) {
        UsageError(QTr("cli", "option %1 needs a value").arg(name));
        return false;
    }
    *value = m_args[m_next++];
    return true;
}

HeadlessApp::HeadlessApp() {
    // Must come before the application object is built, since Qt chooses its platform plugin then;
    // it replaces any value the user has set.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    app.emplace(m_argc, m_argv);
}

}  // namespace tarvelon
