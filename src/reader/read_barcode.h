#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tarvelon {

class Canvas;

/// Result of a final failure in mode 1.
inline constexpr std::u16string_view kBareError = u"错误";

inline constexpr std::int32_t kMinTries = 1;
inline constexpr std::int32_t kMaxTries = 12;

/// Decodes row y from column x and, while that fails, the rows below it: tries rows in all,
/// clamped to 1..12. Returns the first decoded data; when every row fails, mode 0 gives "",
/// mode 1 gives "错误" and any other mode the error text of the last row tried.
std::u16string ReadBarcode(const Canvas& canvas, std::int32_t x, std::int32_t y,
                           std::int32_t tries, std::int32_t mode);

}  // namespace tarvelon
