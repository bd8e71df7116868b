/*
 * Copies text between Qt strings and standard UTF-16 by length rather than terminator, so embedded
 * nulls survive, and upper-cases single units.
 */
#include "canvas/qt_text.h"

#include <QChar>

namespace tarvelon {

std::u16string ToU16(const QString& text) {
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), std::size_t(text.size()));
}

QString ToQString(std::u16string_view text) {
    return QString(reinterpret_cast<const QChar*>(text.data()), qsizetype(text.size()));
}

char16_t QtUpperCaseUnit(char16_t c) { return QChar(c).toUpper().unicode(); }

}  // namespace tarvelon
