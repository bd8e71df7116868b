#include "read/read_picture.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <memory>
#include <optional>

#include "picture/luma.h"
#include "read/exact_geometry.h"
#include "reader/decode_row.h"
#include "reader/read_barcode.h"
#include "render/canvas.h"

namespace tarvelon {
namespace {

// One row of a scratched drawing can read as another valid symbol, and the exact search takes
// the first row that decodes. A drawing's bars run over many rows, so its text counts only when
// the rows next to it read the same.
constexpr int kMinExactRows = 3;

std::optional<ScannedSymbol> ConfirmedExact(const PixelRows& picture) {
    std::optional<ScannedSymbol> placed = FindExactSymbol(picture);
    if (!placed || placed->linesAgreed < kMinExactRows) return std::nullopt;
    return placed;
}

double Area(const ScannedSymbol& s) {
    double twice = 0;
    for (std::size_t k = 0; k < s.corners.size(); ++k) {
        const PointPx& a = s.corners[k];
        const PointPx& b = s.corners[(k + 1) % s.corners.size()];
        twice += a.x * b.y - b.x * a.y;
    }
    return std::fabs(twice) / 2;
}

double CentreY(const ScannedSymbol& s) {
    double y = 0;
    for (const PointPx& p : s.corners) y += p.y / 4;
    return y;
}

// The one symbol a picture stands for: the one the most scan lines agree on; of those, the
// largest, then the top-most.
ScannedSymbol MainSymbol(std::vector<ScannedSymbol> symbols) {
    auto better = [](const ScannedSymbol& a, const ScannedSymbol& b) {
        if (a.linesAgreed != b.linesAgreed) return a.linesAgreed > b.linesAgreed;
        const double areaA = Area(a), areaB = Area(b);
        if (areaA != areaB) return areaA > areaB;
        return CentreY(a) < CentreY(b);
    };
    std::size_t best = 0;
    for (std::size_t k = 1; k < symbols.size(); ++k)
        if (better(symbols[k], symbols[best])) best = k;
    return std::move(symbols[best]);
}

// A picture's rows as the canvas the readers of a press read, which draws nothing.
class RowsCanvas final : public Canvas {
  public:
    explicit RowsCanvas(const PixelRows& rows) : m_rows(rows) {}
    void Cls() override { assert(false && "a picture's rows are only read"); }
    double CurrentX() const override { return 0; }
    double CurrentY() const override { return 0; }
    void SetCurrentX(double) override {}
    void SetCurrentY(double) override {}
    void Print(std::u16string_view, PrintForm) override { Cls(); }
    void Line(std::int32_t, std::int32_t, std::int32_t, std::int32_t, Colour) override { Cls(); }
    // The pixel 0x..RRGGBB as the canvas's 0x00BBGGRR.
    Colour Point(std::int32_t x, std::int32_t y) const override {
        if (x < 0 || y < 0 || x >= m_rows.WidthPx() || y >= m_rows.HeightPx()) return kOutside;
        if (m_rows.IsGrey()) {
            const Colour level = m_rows.grey.Row(y)[x];
            return (level << 16) | (level << 8) | level;
        }
        const std::uint32_t p = m_rows.rgb.Row(y)[x] & m_rows.colourMask;
        return Colour(((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF));
    }

  private:
    const PixelRows& m_rows;
};

// The luminance of every pixel of an RGB picture, rows without padding.
std::unique_ptr<std::uint8_t[]> LumaOf(const RgbView& picture) {
    const std::size_t width = std::size_t(picture.widthPx);
    std::unique_ptr<std::uint8_t[]> luma(new std::uint8_t[width * std::size_t(picture.heightPx)]);
    for (std::int32_t y = 0; y < picture.heightPx; ++y)
        LumaRow(picture.Row(y), luma.get() + std::size_t(y) * width, picture.widthPx);
    return luma;
}

// A luminance picture of the size of rows, rows without padding.
LumaView UnpaddedView(const std::uint8_t* luma, const RgbView& rows) {
    return {luma, rows.widthPx, rows.heightPx, rows.widthPx};
}

// The scan reader's symbols as the outcome; without all, only the main one.
ReadOutcome ScanOutcome(ScanResult scan, bool all) {
    ReadOutcome outcome;
    outcome.symbols = std::move(scan.symbols);
    if (!all && outcome.symbols.size() > 1)
        outcome.symbols.assign(1, MainSymbol(std::move(outcome.symbols)));
    if (outcome.symbols.empty())
        outcome.failure = scan.failure.empty() ? std::u16string(kErrorBlank) : std::move(scan.failure);
    return outcome;
}

}  // namespace

PixelRows RgbRows(const RgbView& pixels) {
    PixelRows rows;
    rows.rgb = pixels;
    // Without the alpha byte two pixels are equal exactly when their colours are, and black
    // is 0, as Point reports them.
    rows.colourMask = 0x00FFFFFF;
    return rows;
}

PixelRows GreyRows(const LumaView& grey) {
    PixelRows rows;
    rows.grey = grey;
    rows.colourMask = 0x00FFFFFF;
    return rows;
}

PixelRows RowsOf(const DecodedPicture& picture) {
    return picture.grey ? GreyRows(picture.GreyView()) : RgbRows(picture.ColourView());
}

ReadOutcome ReadPicture(const PixelRows& picture, bool all) {
    return ReadPicture(picture, LumaView{}, all);
}

bool MayHoldExactSymbol(const LumaView& luma) {
    for (std::int32_t y = 0; y < luma.heightPx; ++y) {
        const std::uint8_t* row = luma.pixels + y * luma.strideBytes;
        if (HasZeroSamples(row, luma.widthPx, kMinDecodedBlackPx)) return true;
    }
    return false;
}

ReadOutcome ReadPictureByScan(const LumaView& luma, bool all) {
    return ScanOutcome(ScanPicture(luma), all);
}

ReadOutcome ReadPictureByScan(const PixelRows& picture, bool all, const ScanStage& scan) {
    std::unique_ptr<std::uint8_t[]> luma;
    LumaView view = picture.grey;
    if (!picture.IsGrey()) {
        luma = LumaOf(picture.rgb);
        view = UnpaddedView(luma.get(), picture.rgb);
    }
    return ScanOutcome(scan ? scan(view) : ScanPicture(view), all);
}

ReadOutcome ReadPicture(const PixelRows& picture, const LumaView& givenLuma, bool all) {
    if (!all) {
        if (std::optional<ScannedSymbol> confirmed = ConfirmedExact(picture)) {
            ReadOutcome outcome;
            outcome.symbols.push_back(std::move(*confirmed));
            return outcome;
        }
    }
    std::unique_ptr<std::uint8_t[]> luma;
    LumaView view = givenLuma;
    // A grey picture's levels are its luminance: LumaRow of (g, g, g) is g.
    if (!view.pixels && picture.IsGrey()) view = picture.grey;
    if (!view.pixels) {
        luma = LumaOf(picture.rgb);
        view = UnpaddedView(luma.get(), picture.rgb);
    }
    ScanResult scan = ScanPicture(view);
    luma.reset();
    if (all && scan.symbols.empty()) {
        if (std::optional<ScannedSymbol> confirmed = ConfirmedExact(picture)) {
            ReadOutcome outcome;
            outcome.symbols.push_back(std::move(*confirmed));
            return outcome;
        }
    }
    return ScanOutcome(std::move(scan), all);
}

ReadOutcome ReadAtPoint(const PixelRows& picture, std::int32_t x, std::int32_t y,
                        std::int32_t tries, bool placed) {
    const RowsCanvas canvas(picture);
    ReadOutcome outcome;
    std::u16string result = ReadBarcode(canvas, x, y, tries, 3);
    if (IsReadError(result)) {
        outcome.failure = std::move(result);
        return outcome;
    }
    if (placed) {
        const std::int32_t rows = std::clamp(tries, kMinTries, kMaxTries);
        for (std::int64_t row = y; row < std::int64_t{y} + rows; ++row) {
            if (DecodeRow(canvas, x, std::int32_t(row)) == result) {
                outcome.symbols.push_back(ExactSymbolAt(picture, x, std::int32_t(row), result));
                return outcome;
            }
        }
    }
    ScannedSymbol symbol;
    symbol.text = std::move(result);
    outcome.symbols.push_back(std::move(symbol));
    return outcome;
}

PictureSymbols InterpretOutcome(ReadOutcome outcome, bool check, bool fullAscii) {
    PictureSymbols result;
    bool anyValid = false;
    for (ScannedSymbol& symbol : outcome.symbols) {
        SymbolMeaning meaning = InterpretSymbol(symbol.text, check, fullAscii);
        anyValid = anyValid || meaning.check != CheckState::Invalid;
        result.symbols.push_back({std::move(symbol), std::move(meaning)});
    }
    if (!anyValid)
        result.error = outcome.symbols.empty() ? outcome.failure : std::u16string(kErrorCheck);
    return result;
}

}  // namespace tarvelon
