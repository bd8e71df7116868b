#include "cli/cli_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>

#include "canvas/picture_loader.h"

namespace tarvelon {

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

int UnknownOption(const QString& command, const QString& option) {
    return UsageError(QStringLiteral("%1: unknown option %2").arg(command, Quoted(option)));
}

int NoValueExpected(const QString& command, const QString& option) {
    return UsageError(QStringLiteral("%1: option %2 takes no value").arg(command, option));
}

QString Quoted(const QString& text) { return u'\'' + text + u'\''; }

QString InputName(const QString& name) {
    return name == u"-" ? QStringLiteral("standard input") : Quoted(name);
}

bool ParseInt(const QString& text, qint64 low, qint64 high, qint64* value) {
    bool ok = false;
    const qint64 parsed = text.trimmed().toLongLong(&ok, 10);
    if (!ok || text.trimmed() != text || parsed < low || parsed > high) return false;
    *value = parsed;
    return true;
}

void QuietMessageHandler(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtCriticalMsg || type == QtFatalMsg) PrintError(message);
}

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

StderrSilenced::StderrSilenced() {
    std::fflush(stderr);
    m_saved = ::dup(STDERR_FILENO);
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

QString Arguments::Next(bool* isOption) {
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

bool Arguments::Value(const QString& name, QString* value) {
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

HeadlessApp::HeadlessApp() {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    app.emplace(m_argc, m_argv);
}

}  // namespace tarvelon
