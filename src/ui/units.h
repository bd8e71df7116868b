#pragma once

#include <QRect>
#include <cmath>
#include <cstdint>
#include <limits>

namespace tarvelon {

/// A twip is 1/1440 inch: 15 twips make one logical pixel at 96 dots per inch.
inline constexpr int kTwipsPerPixel = 15;

/// Twips to logical pixels, rounded to the nearest pixel (66 2/3 pixels become 67).
constexpr int TwipsToPx(double twips) {
    const double px = twips / kTwipsPerPixel;
    return static_cast<int>(px < 0 ? px - 0.5 : px + 0.5);
}

constexpr double PxToTwips(int px) { return double(px) * kTwipsPerPixel; }

/// A control's box given in twips (left, top, width, height), in logical pixels.
constexpr QRect TwipsRect(int left, int top, int width, int height) {
    return QRect(TwipsToPx(left), TwipsToPx(top), TwipsToPx(width), TwipsToPx(height));
}

/// Rounds to the nearest integer, a value exactly halfway going to the even one (2.5 -> 2,
/// 3.5 -> 4); values beyond the 32-bit range are clamped to it.
inline std::int32_t RoundHalfToEven(float value) {
    const double rounded = std::nearbyint(double(value));  // the default mode rounds half to even
    if (!(rounded >= std::numeric_limits<std::int32_t>::min())) {
        return std::numeric_limits<std::int32_t>::min();
    }
    if (rounded > std::numeric_limits<std::int32_t>::max()) {
        return std::numeric_limits<std::int32_t>::max();
    }
    return static_cast<std::int32_t>(rounded);
}

}  // namespace tarvelon
