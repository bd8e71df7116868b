#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tarvelon {

class Canvas;

/// Every reader error text starts with this prefix; decoded data never does.
inline constexpr std::u16string_view ErrorPrefix = u"错误:";

inline constexpr std::u16string_view kErrorBlank = u"错误: 条码区域空白";
inline constexpr std::u16string_view kErrorUnrecognised = u"错误: 条码不能识别";
inline constexpr std::u16string_view kErrorCheck = u"错误: 条码校验";
inline constexpr std::u16string_view kErrorFormat = u"错误: 条码格式无效";
inline constexpr std::u16string_view kErrorInvalid = u"错误: 条码无效";

/// True when a reader result is one of the error texts rather than decoded data.
inline bool IsReadError(std::u16string_view result) { return result.starts_with(ErrorPrefix); }

/// Decodes the Code 39 symbol whose first bar lies within 75 columns right of (x, y) on row
/// y, reading pixels through canvas.Point only. Returns the data between the start and stop
/// characters (possibly empty) or one of the five error texts above. Any start point is
/// accepted; one far outside the canvas reads as blank.
std::u16string DecodeRow(const Canvas& canvas, std::int32_t x, std::int32_t y);

}  // namespace tarvelon
