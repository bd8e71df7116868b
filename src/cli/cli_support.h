#pragma once

#include <QByteArray>
#include <QGuiApplication>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "cli/plain_output.h"
#include "tarvelon/error.h"

namespace tarvelon {

/// Writes text and a newline, as UTF-8 (PrintLineUtf8).
void PrintLine(std::FILE* stream, const QString& text);
/// "tarvelon: message" on standard error, control characters shown as \n, \t, \x1b, ...
void PrintError(const QString& message);
/// Prints the message and the pointer to --help; returns kExitUsage.
int UsageError(const QString& message);
int UnknownOption(const QString& command, const QString& option);
int NoValueExpected(const QString& command, const QString& option);

QString Quoted(const QString& text);
/// Data or an option's value as Quoted, shortened to its first 60 characters with "..." and
/// its length when it is longer.
QString QuotedData(const QString& text);
/// The symbol characters that spell data in Full ASCII ("a" is "+A"); false with the reason,
/// naming the first character that is not ASCII, when Full ASCII cannot spell it.
bool FullAsciiSymbols(const QString& data, std::u16string* symbol, QString* error);
/// 'name', or "standard input" for "-".
QString InputName(const QString& name);

/// A whole number from low to high, no blanks around it.
bool ParseInt(const QString& text, qint64 low, qint64 high, qint64* value);
/// A whole number of any size, clamped to low..high; false only when it is not one.
bool ParseClampedInt(const QString& text, qint64 low, qint64 high, qint64* value);

/// What became of a line of a batch.
enum class LineFate : char { NotWritten, Written, Refused };

/// After a batch stopped at a write error: the lines of the list named listName that were not
/// written, as "LIST: not written: lines 3, 7-9 and every line from 12 on". numbers and fates
/// are the lines read so far (in order); nextNumber is the number of the first line not read,
/// or 0 at the end of the list. Empty when every line read was written or refused.
QString NotWrittenLines(const QString& listName, const std::vector<qsizetype>& numbers,
                        const std::vector<LineFate>& fates, qsizetype nextNumber);

/// NotWrittenLines of a batch's lines (anything with a number), by whether each was written
/// and its refusal (empty when it was not refused).
template <typename Line>
QString NotWrittenOfBatch(const QString& listName, const std::vector<Line>& lines,
                          const std::vector<std::atomic<bool>>& written,
                          const std::vector<QString>& refusals, qsizetype nextNumber) {
    std::vector<qsizetype> numbers;
    std::vector<LineFate> fates;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        numbers.push_back(lines[i].number);
        fates.push_back(written[i]               ? LineFate::Written
                        : !refusals[i].isEmpty() ? LineFate::Refused
                                                 : LineFate::NotWritten);
    }
    return NotWrittenLines(listName, numbers, fates, nextNumber);
}

/// Qt's warnings duplicate our own messages about a broken file; only serious trouble passes.
void QuietMessageHandler(QtMsgType type, const QMessageLogContext&, const QString& message);

/// Reads a whole picture file, or standard input for "-", of at most kMaxPictureFileBytes;
/// false with the reason on failure, and its kind in *kind when kind is given.
bool ReadAllInput(const QString& name, QByteArray* bytes, QString* error,
                  ErrorKind* kind = nullptr);

// The decoders behind Qt's image plugins may report a broken file straight to standard
// error, past Qt's message handler (as libpng did under Qt); while a picture is decoded,
// standard error goes nowhere, so the only message about a file is ours.
class StderrSilenced {
  public:
    StderrSilenced();
    ~StderrSilenced();
    StderrSilenced(const StderrSilenced&) = delete;
    StderrSilenced& operator=(const StderrSilenced&) = delete;
    /// Standard error back for the reports printed between the pictures, then silenced
    /// again.
    void Show();
    void Hide();

  private:
    int m_saved = -1;
};

// Walks the arguments after the command: options in any order before "--", with their
// values as the next argument or after "=", and for the one-letter options in
// lettersWithValue also joined to it ("-oFILE", "-o=FILE").
class Arguments {
  public:
    explicit Arguments(QStringList args, QStringList lettersWithValue = {})
        : m_args(std::move(args)), m_lettersWithValue(std::move(lettersWithValue)) {}

    /// True when no argument is left; a "--" that ends the options and the list is none.
    bool AtEnd() const;
    /// The next argument; sets isOption and splits "--name=value". Not at the end.
    QString Next(bool* isOption);
    /// The value of option name; false (with the message printed) when it is missing.
    bool Value(const QString& name, QString* value);
    bool HasInlineValue() const { return m_inlineValue.has_value(); }

  private:
    QStringList m_args;
    QStringList m_lettersWithValue;  ///< as "-o"
    qsizetype m_next = 0;
    bool m_afterDashes = false;
    std::optional<QString> m_inlineValue;
};

// A Qt application on the offscreen platform: fonts and painting without a display.
struct HeadlessApp {
    HeadlessApp();
    int m_argc = 1;
    char m_name[9] = "tarvelon";
    char* m_argv[2] = {m_name, nullptr};
    std::optional<QGuiApplication> app;
};

}  // namespace tarvelon
