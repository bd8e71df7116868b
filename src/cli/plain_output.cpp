/*
 * Formats text for the terminal and writes it, keeping track of whether standard output took
 * everything. The print functions record the first failed write in g_stdoutErrno, and
 * FinishStandardOutput flushes, reports that failure and settles the exit status, so it has to run
 * after the last write. Error messages pass through EscapeControls on their way to standard error.
 */
#include "cli/plain_output.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "files/atomic_write.h"
#include "lang/catalogue.h"

namespace tarvelon {

std::string QuotedDataUtf8(std::u16string_view text) {
    constexpr std::size_t kShownUnits = 60;
    if (text.size() <= kShownUnits) return "'" + ToUtf8(text) + "'";
    std::size_t shown = kShownUnits;
    // If the 60th unit is the first half of a surrogate pair, 59 units are shown; the length
    // reported is still that of the whole text.
    if (text[shown - 1] >= 0xD800 && text[shown - 1] < 0xDC00) --shown;  // never half a character
    return FormatMessage(Tr("cli", "'%1...' (%2 characters)"),
                         {ToUtf8(text.substr(0, shown)), std::to_string(text.size())});
}

std::string PdfPassword() {
    const char* password = std::getenv("TARVELON_PDF_PASSWORD");
    // A std::string must not be built from a null pointer, which getenv returns for an unset
    // variable.
    return password ? password : "";
}
namespace {

// The first failure to write standard output; later writes may fail with another errno or,
// once the buffer is dropped, seem to succeed.
int g_stdoutErrno = 0;


void AppendHex(std::u16string& out, unsigned value, int minDigits) {
    constexpr char16_t kDigits[] = u"0123456789abcdef";
    std::u16string digits;
    // The body runs at least once, so 0 still gives a digit. Digits come lowest first and go in at
    // the front: 0x1b yields "b", then "1b"; 7 with minDigits 2 is padded to "07".
    do {
        digits.insert(digits.begin(), kDigits[value % 16]);
        value /= 16;
    } while (value > 0);
    while (int(digits.size()) < minDigits) digits.insert(digits.begin(), u'0');
    out += digits;
}

}  // namespace


// Backslashes pass unchanged, so a typed \n and an escaped newline look alike here;
// EscapeSymbolText keeps them apart.
std::u16string EscapeControls(std::u16string_view text) {
    std::u16string escaped;
    escaped.reserve(text.size());
    for (const char16_t u : text) {
        if (u == u'\n') {
            escaped += u"\\n";
        } else if (u == u'\t') {
            escaped += u"\\t";
        } else if (u == u'\r') {
            escaped += u"\\r";
        } else if (u < 0x20 || (u >= 0x7F && u < 0xA0)) {
            escaped += u"\\x";
            AppendHex(escaped, u, 2);
        } else if (u == 0x2028 || u == 0x2029) {  // line and paragraph separators
            escaped += u"\\u";
            AppendHex(escaped, u, 1);
        } else {
            escaped += u;
        }
    }
    return escaped;
}

std::u16string EscapeSymbolText(std::u16string_view text) {
    std::u16string escaped;
    escaped.reserve(text.size());
    for (const char16_t u : text) {
        // Doubling the backslash keeps data holding a backslash and an n distinct from a real
        // newline. Carriage return has no short form here and comes out as \x0d.
        if (u == u'\\') {
            escaped += u"\\\\";
        } else if (u == u'\n') {
            escaped += u"\\n";
        } else if (u == u'\t') {
            escaped += u"\\t";
        } else if (u < 0x20 || u == 0x7F) {
            escaped += u"\\x";
            AppendHex(escaped, u, 2);
        } else {
            escaped += u;
        }
    }
    return escaped;
}

void PrintLineUtf8(std::FILE* stream, std::string_view utf8) {
    const bool written = std::fwrite(utf8.data(), 1, utf8.size(), stream) == utf8.size() &&
                         std::fputc('\n', stream) != EOF;
    // Zero means no failure so far, so EIO stands in when errno is 0. Failures on other streams
    // are not recorded.
    if (!written && stream == stdout && g_stdoutErrno == 0) g_stdoutErrno = errno ? errno : EIO;
}

void PrintErrorU16(std::u16string_view message) {
    PrintLineUtf8(stderr, "tarvelon: " + ToUtf8(EscapeControls(message)));
}

int FinishStandardOutput(int status) {
    // Cleared so that a flush that fails without setting errno is not blamed on an older error.
    errno = 0;
    if (std::fflush(stdout) != 0 && g_stdoutErrno == 0) g_stdoutErrno = errno ? errno : EIO;
    // The stream's error flag also reveals failed writes that did not go through the functions
    // here.
    if (g_stdoutErrno == 0 && std::ferror(stdout)) g_stdoutErrno = EIO;
    if (g_stdoutErrno == 0) return status;
    PrintLineUtf8(stderr,
                  "tarvelon: " + FormatMessage(Tr("cli", "cannot write standard output: %1"),
                                               {std::strerror(g_stdoutErrno)}));
    // A lost write raises 0 or 1 to 2, but a higher status is kept.
    return std::max(status, kExitUsage);
}

int PrintVersion() {
    PrintLineUtf8(stdout, "tarvelon " TARVELON_VERSION);
    return FinishStandardOutput(kExitOk);
}

int WriteStandardOutput(std::string_view bytes) {
    // A short write is only recorded here; the call below reports it and turns it into the exit
    // status.
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() && g_stdoutErrno == 0)
        g_stdoutErrno = errno ? errno : EIO;
    return FinishStandardOutput(kExitOk);
}

int WriteOutputFile(std::u16string_view name, const std::string& path, std::string_view bytes) {
    const std::string error = WriteFileAtomically(path, bytes, true);
    if (error.empty()) return kExitOk;
    // The system's text is the C library's: ASCII in the C locale, else in the locale's
    // encoding, UTF-8 where it is not taken byte for byte.
    std::optional<std::u16string> reason = FromUtf8(error);
    if (!reason) reason.emplace(error.begin(), error.end());
    const std::string message = FormatMessage(Tr("cli", "cannot write %1: %2"),
                                              {"'" + ToUtf8(name) + "'", ToUtf8(*reason)});
    // The name goes in unescaped above because PrintErrorU16 escapes the whole message; escaping
    // it twice would double nothing but hide where it happens.
    PrintErrorU16(FromUtf8(message).value_or(u"cannot write"));
    return kExitUsage;
}

}  // namespace tarvelon
