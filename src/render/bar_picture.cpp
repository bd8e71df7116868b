#include "render/bar_picture.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdlib>

#include "render/canvas.h"
#include "render/text_face.h"
#include "symbology/code39.h"

namespace tarvelon {
namespace {

// Bars run from row 1 to row 57 without the human-readable line (8 rows shorter with it); the
// picture keeps one white row under them.
constexpr int kBarsEndRowWithoutText = 58;
constexpr int kBarsShortenedByText = 8;
constexpr int kQuietRowsBelow = 1;

// QImage's RGB32 keeps every pixel opaque.
constexpr std::uint32_t kOpaqueWhite = 0xFFFFFFFFu;
constexpr std::uint32_t kOpaqueBlack = 0xFF000000u;

// The canvas of a drawing on plain pixels. Its callers check every character before the
// renderer draws, so the renderer prints nothing but the human-readable line and the check
// character's "_C", and only when a face to print them in is given. A canvas that only measures
// paints nothing and leaves the picture alone: it keeps the pen and where printed lines reach.
class BarCanvas : public Canvas {
  public:
    enum class Mode { Paint, Measure };

    BarCanvas(std::int32_t widthPx, std::int32_t heightPx, int scale, RgbPicture& picture,
              const TextFace* face = nullptr, Mode mode = Mode::Paint)
        : m_widthPx(widthPx),
          m_heightPx(heightPx),
          m_scale(scale),
          m_picture(picture),
          m_face(face),
          m_paints(mode == Mode::Paint) {
        if (!m_paints) return;
        m_picture.widthPx = widthPx * scale;
        m_picture.heightPx = heightPx * scale;
    }

    void Cls() override {
        if (m_paints) {
            m_picture.pixels.assign(
                std::size_t(m_picture.widthPx) * std::size_t(m_picture.heightPx), kOpaqueWhite);
        }
        m_x = m_y = 0;
    }
    double CurrentX() const override { return m_x; }
    double CurrentY() const override { return m_y; }
    void SetCurrentX(double x) override { m_x = x; }
    void SetCurrentY(double y) override { m_y = y; }
    void Print(std::u16string_view text, PrintForm form) override {
        if (!m_face) {
            assert(false && "a drawing of bars only prints nothing");
            std::abort();
        }
        // As the QImage canvas prints: the text's top-left at the pen, the baseline one
        // ascent lower, the line's height its ascent and descent. Qt takes the baseline's
        // point, in picture pixels, in 1/64 pixel cut toward zero: after a line, which ends
        // at a fraction of a canvas pixel, the check character's pen is not exact.
        const double lineHeightPx = double(m_face->ascent64 + m_face->descent64) / 64 / m_scale;
        if (!FaceCovers(*m_face, text)) {
            m_printedAll = false;
            return;
        }
        if (!text.empty()) {
            if (m_paints)
                DrawTextLine(*m_face, text, std::int64_t(m_x * m_scale * 64),
                             std::int64_t((m_y * m_scale + m_face->ascent64 / 64.0) * 64),
                             m_picture);
            m_printedBottom = std::max(m_printedBottom, m_y + lineHeightPx);
        }
        if (form == PrintForm::StayOnLine) {
            m_x += double(TextAdvance64(*m_face, text)) / 64 / m_scale;
        } else {
            m_x = 0;
            m_y += lineHeightPx;
        }
    }
    /// The lowest edge of any printed line, in canvas pixels, or 0.
    double PrintedBottom() const { return m_printedBottom; }
    /// False once a text held a character the face lacks (and was not printed).
    bool PrintedAll() const { return m_printedAll; }
    void Line(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
              Colour colour) override {
        // The renderer draws only vertical lines, covering rows y1 up to but excluding y2, in
        // black.
        assert(x1 == x2 && y1 <= y2 && colour == kBlack);
        (void)x2;
        (void)colour;
        if (!m_paints) return;
        if (x1 < 0 || x1 >= m_widthPx) return;
        const std::int32_t top = std::max(y1, 0), bottom = std::min(y2, m_heightPx);
        if (top >= bottom) return;
        const std::size_t stride = std::size_t(m_picture.widthPx);
        std::uint32_t* pixel = m_picture.pixels.data() +
                               std::size_t(top) * std::size_t(m_scale) * stride +
                               std::size_t(x1) * std::size_t(m_scale);
        const std::int32_t rows = (bottom - top) * m_scale;
        if (m_scale == 1) {
            // A bar is drawn as lines one column wide: one store a row, not a fill of one.
            for (std::int32_t row = 0; row < rows; ++row, pixel += stride) *pixel = kOpaqueBlack;
            return;
        }
        for (std::int32_t row = 0; row < rows; ++row, pixel += stride)
            std::fill_n(pixel, m_scale, kOpaqueBlack);
    }
    Colour Point(std::int32_t x, std::int32_t y) const override {
        if (x < 0 || y < 0 || x >= m_widthPx || y >= m_heightPx) return kOutside;
        const std::uint32_t rgb =
            m_picture
                .pixels[std::size_t(y) * std::size_t(m_scale) * std::size_t(m_picture.widthPx) +
                        std::size_t(x) * std::size_t(m_scale)];
        return Colour(((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16));
    }

  private:
    std::int32_t m_widthPx, m_heightPx;  // canvas pixels
    int m_scale;
    RgbPicture& m_picture;
    const TextFace* m_face;
    bool m_paints;
    double m_x = 0, m_y = 0;
    double m_printedBottom = 0;
    bool m_printedAll = true;
};

bool AllDataCharacters(std::u16string_view data, UpperCaseUnit toUpper) {
    return std::all_of(data.begin(), data.end(),
                       [&](char16_t c) { return CharValue(toUpper(c), false) != kInvalidChar; });
}

}  // namespace

std::int64_t SymbolWidthPx(std::int64_t dataLength, const BarOptions& options) {
    const std::int64_t symbolChars = dataLength + 2 + options.CheckChar;
    const std::int64_t lastColumn =
        20 + symbolChars * (16 + 5 * options.PrintOptimize) - options.PrintOptimize - 2;
    return lastColumn + 21;
}

int SymbolHeightPx(const BarOptions& options) {
    return kBarsEndRowWithoutText - kBarsShortenedByText * options.HumanReadable + kQuietRowsBelow;
}

bool DrawBarsOnly(std::u16string_view data, int printOptimize, int scale, UpperCaseUnit toUpper,
                  RgbPicture& picture) {
    assert(scale >= 1);
    if (data.empty() || !AllDataCharacters(data, toUpper)) return false;
    const BarOptions options{printOptimize, 0, 0};
    BarCanvas canvas(std::int32_t(SymbolWidthPx(std::int64_t(data.size()), options)),
                     SymbolHeightPx(options), scale, picture);
    DrawBarcode(canvas, data, options, toUpper);
    return true;
}

bool DrawWithText(std::u16string_view data, const BarOptions& options, int scale,
                  UpperCaseUnit toUpper, const TextFace& face, RgbPicture& picture,
                  std::u16string_view line) {
    assert(scale >= 1);
    if (data.empty() || !AllDataCharacters(data, toUpper)) return false;
    const auto widthPx = std::int32_t(SymbolWidthPx(std::int64_t(data.size()), options));
    // As the command line sizes it: the line's height is known once it is printed, and the
    // picture keeps one white row under the lowest of bars and text.
    BarCanvas measure(widthPx, SymbolHeightPx(options), scale, picture, &face,
                      BarCanvas::Mode::Measure);
    DrawBarcode(measure, data, options, toUpper, line);
    if (!measure.PrintedAll()) return false;
    const std::int32_t heightPx =
        std::max(SymbolHeightPx(options),
                 std::int32_t(std::ceil(measure.PrintedBottom())) + kQuietRowsBelow);
    BarCanvas canvas(widthPx, heightPx, scale, picture, &face);
    DrawBarcode(canvas, data, options, toUpper, line);
    return true;
}

}  // namespace tarvelon
