#pragma once

#include <cstdint>
#include <string_view>

namespace tarvelon {

/// Colours are 0x00BBGGRR; black is 0.
using Colour = std::int32_t;
inline constexpr Colour kBlack = 0;
inline constexpr Colour kWhite = 0x00FFFFFF;
/// What Point returns for a pixel outside the inner area.
inline constexpr Colour kOutside = -1;

/// 96 dots per inch, the resolution at which point sizes are the screen's pixel sizes: what a
/// picture of the canvas records (times its scale) as its resolution.
inline constexpr int kDotsPerMeterAt96Dpi = 3780;

/// Where Print leaves the pen: right after the text on the same row, or at column 0 one text
/// line lower.
enum class PrintForm { StayOnLine, EndLine };

/// The pixel drawing surface that the renderer draws on and the reader reads from. Inner
/// coordinates are pixels, origin top-left, y downwards; drawing outside the inner area is
/// clipped.
class Canvas {
public:
    virtual ~Canvas() = default;

    /// Restores the background (colour and picture) and puts the pen at (0, 0).
    virtual void Cls() = 0;

    virtual double CurrentX() const = 0;
    virtual double CurrentY() const = 0;
    virtual void SetCurrentX(double x) = 0;
    virtual void SetCurrentY(double y) = 0;

    /// Prints text in black with its top-left at the pen and moves the pen as form says.
    virtual void Print(std::u16string_view text, PrintForm form) = 0;

    /// Paints a one-pixel line between absolute end points; the end point itself is not
    /// painted, so a vertical line covers rows y1 through y2 - 1.
    virtual void Line(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                      Colour colour) = 0;

    /// Colour of one pixel of the persistent image, or kOutside outside the inner area.
    virtual Colour Point(std::int32_t x, std::int32_t y) const = 0;
};

}  // namespace tarvelon
