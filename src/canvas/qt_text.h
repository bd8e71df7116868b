#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace tarvelon {

/// Conversions at the Qt edge; both keep every 16-bit code unit.
std::u16string ToU16(const QString& text);
QString ToQString(std::u16string_view text);

/// The platform's upper-case mapping of one code unit; a unit whose upper case is not a
/// single unit (or a surrogate half) stays itself.
char16_t QtUpperCaseUnit(char16_t c);

}  // namespace tarvelon
