#include "cli/plain_output.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "cli/atomic_write.h"

namespace tarvelon {
namespace {

// The first failure to write standard output; later writes may fail with another errno or,
// once the buffer is dropped, seem to succeed.
int g_stdoutErrno = 0;

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

void AppendHex(std::u16string& out, unsigned value, int minDigits) {
    constexpr char16_t kDigits[] = u"0123456789abcdef";
    std::u16string digits;
    do {
        digits.insert(digits.begin(), kDigits[value % 16]);
        value /= 16;
    } while (value > 0);
    while (int(digits.size()) < minDigits) digits.insert(digits.begin(), u'0');
    out += digits;
}

}  // namespace

std::string ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t u = text[i];
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            AppendUtf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else if (u >= 0xD800 && u < 0xE000) {
            AppendUtf8(out, 0xFFFD);
        } else {
            AppendUtf8(out, u);
        }
    }
    return out;
}

std::optional<std::u16string> FromUtf8(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const int length = lead < 0x80         ? 1
                           : (lead >> 5) == 6  ? 2
                           : (lead >> 4) == 14 ? 3
                           : (lead >> 3) == 30 ? 4
                                               : 0;
        if (length == 0 || i + length > text.size()) return std::nullopt;
        char32_t c = length == 1 ? lead : lead & (0x7F >> length);
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return std::nullopt;
            c = c << 6 | (next & 0x3F);
        }
        constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (c < kSmallest[length] || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000))
            return std::nullopt;  // overlong, beyond Unicode, or a surrogate
        if (c >= 0x10000) {
            out += char16_t(0xD800 + ((c - 0x10000) >> 10));
            out += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += char16_t(c);
        }
        i += std::size_t(length);
    }
    return out;
}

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

void PrintLineUtf8(std::FILE* stream, std::string_view utf8) {
    const bool written = std::fwrite(utf8.data(), 1, utf8.size(), stream) == utf8.size() &&
                         std::fputc('\n', stream) != EOF;
    if (!written && stream == stdout && g_stdoutErrno == 0) g_stdoutErrno = errno ? errno : EIO;
}

void PrintErrorU16(std::u16string_view message) {
    PrintLineUtf8(stderr, "tarvelon: " + ToUtf8(EscapeControls(message)));
}

int FinishStandardOutput(int status) {
    errno = 0;
    if (std::fflush(stdout) != 0 && g_stdoutErrno == 0) g_stdoutErrno = errno ? errno : EIO;
    if (g_stdoutErrno == 0 && std::ferror(stdout)) g_stdoutErrno = EIO;
    if (g_stdoutErrno == 0) return status;
    PrintLineUtf8(stderr, std::string("tarvelon: cannot write standard output: ") +
                              std::strerror(g_stdoutErrno));
    return std::max(status, kExitUsage);
}

int PrintVersion() {
    PrintLineUtf8(stdout, "tarvelon " TARVELON_VERSION);
    return FinishStandardOutput(kExitOk);
}

int WriteStandardOutput(std::string_view bytes) {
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
    PrintErrorU16(u"cannot write '" + std::u16string(name) + u"': " + *reason);
    return kExitUsage;
}

}  // namespace tarvelon
