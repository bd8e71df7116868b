/*
 * Turns a caller's text and options into a finished Code 39 drawing, or into a refusal that
 * carries an error kind and a message. Draw converts and encodes the text, checks its characters,
 * then hands it to one of two routes: canvas geometry, drawn in whole pixels at an integer scale,
 * or print geometry, laid out in millimetres. Both routes fill in grey pixels whatever the format,
 * and file formats add encoded bytes. Options are checked before anything is drawn, because the
 * layout and size arithmetic relies on their ranges. The cached canvas fonts are the only state
 * shared between calls, and a mutex guards them.
 */
#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <new>

#include "api/api_support.h"
#include "api/cairo_face.h"
#include "render/canvas.h"
#include "files/atomic_write.h"
#include "files/png_encoder.h"
#include "picture/luma.h"
#include "picture/picture_decoder.h"
#include "render/bar_picture.h"
#include "render/print_geometry.h"
#include "symbology/code39.h"
#include "symbology/symbol_text.h"
#include "tarvelon/draw.h"

namespace tarvelon {
namespace {

using api_detail::FromUtf8Text;
using api_detail::MessageOf;
using api_detail::ToUtf8Text;

constexpr int kMinScale = 1;
// The refusal text in DrawCanvas spells these bounds out, so change both together.
constexpr int kMaxScale = 20;
constexpr double kPointsPerMm = 72.0 / kMmPerInch;
// Converts dpi for PNG's density field: 300 / 0.0254 rounds to 11811 dots per metre.
constexpr double kMetresPerInch = 0.0254;
// The canvas font: 9 points at the screen's 96 dots per inch, times the scale.
constexpr double kCanvasFontPx = 9.0 * 96.0 / 72.0;

// A refusal is a Drawing with only its error and message set, so callers test error before using
// the pixels or bytes.
Drawing Refused(ErrorKind kind, std::string message) {
    Drawing drawing;
    drawing.error = kind;
    drawing.message = std::move(message);
    return drawing;
}

Drawing Refused(ErrorKind kind) { return Refused(kind, MessageOf(kind)); }

// A number as C's %.*g writes it in the "C" locale, whatever the process's locale.
std::string Number(double value, int precision = 10) {
    // Ample for the ten significant digits asked for at most, with sign, point and exponent.
    char buffer[64];
    const auto end =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, precision);
    return std::string(buffer, end.ptr);
}

// Four decimals and never an exponent, independent of the locale: 2.5 becomes 2.5000. The EPS
// writer uses it for its coordinates.
std::string Fixed(double value) {
    char buffer[64];
    const auto end =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 4);
    return std::string(buffer, end.ptr);
}

// Works byte by byte, which is sound for UTF-8 because the bytes of a multi-byte character never
// equal an ASCII one. Apostrophes pass unchanged, so the result suits element text or
// double-quoted attributes.
std::string XmlEscaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '&':
                out += "&amp;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// The first code unit of text (upper-cased) that is not a data character, as the renderer
// names it; empty when all are.
std::u16string FirstInvalid(std::u16string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Lower-case letters pass here because they are upper-cased first, as the renderers do
        // through AsciiUpperCase.
        if (CharValue(AsciiUpperCase(text[i]), false) != kInvalidChar) continue;
        std::size_t length = 1;
        // A surrogate pair is returned whole; half of one would turn into U+FFFD in the message.
        // For U+1F600, the units D83D DE00 give a length of 2.
        if (text[i] >= 0xD800 && text[i] < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000)
            length = 2;
        return std::u16string(text.substr(i, length));
    }
    return {};
}

// Converts row by row, since the source rows may be padded, and packs the result at exactly
// widthPx bytes a row. The result is a copy, so it outlives the picture it came from.
std::vector<std::uint8_t> Grey(const RgbView& picture) {
    const std::size_t widthPx = std::size_t(picture.widthPx);
    std::vector<std::uint8_t> grey(widthPx * std::size_t(picture.heightPx));
    for (std::int32_t y = 0; y < picture.heightPx; ++y)
        LumaRow(picture.Row(y), grey.data() + std::size_t(y) * widthPx, picture.widthPx);
    return grey;
}

// The canvas font at scale for the characters the renderer prints, made once a scale; for
// a variant's line, which may hold HIBC's asterisks, a face of its own, so that the plain
// drawings keep theirs.
const TextFace* CanvasFace(int scale, bool variantLine) {
    static std::mutex mutex;
    // Entries are never erased and map nodes do not move, so a returned pointer stays valid after
    // the lock is released. Callers pass a checked scale, which limits the map to 20 scales times
    // two kinds of line.
    static std::map<std::pair<int, bool>, std::optional<TextFace>> faces;
    const std::lock_guard lock(mutex);
    const std::pair key{scale, variantLine};
    auto found = faces.find(key);
    if (found == faces.end()) {
        std::u16string characters(Code39DataChars);
        characters += u'_';
        if (variantLine) characters += u'*';
        // A nullopt is cached as well, so a face that could not be made is not tried again in this
        // process. The font size grows with the scale: scale 3 asks for 36 pixels.
        found =
            faces.emplace(key, api_detail::CairoTextFace(kCanvasFontPx * scale, characters)).first;
    }
    return found->second ? &*found->second : nullptr;
}

// Refuses bad options and oversized pictures before allocating, then picks the renderer by whether
// text or a check character is wanted. The line is used only on the text route.
Drawing DrawCanvas(std::u16string_view symbolData, const DrawOptions& options,
                   std::u16string_view line) {
    if (options.scale < kMinScale || options.scale > kMaxScale)
        return Refused(ErrorKind::InvalidOption,
                       "scale " + std::to_string(options.scale) + ": not from 1 to 20");
    if (options.format != DrawFormat::Pixels && options.format != DrawFormat::Png)
        return Refused(ErrorKind::InvalidOption, "svg, pdf and eps are drawn in print geometry");
    const BarOptions bar{options.printOptimize ? 1 : 0, options.humanReadable ? 1 : 0,
                         options.checkChar ? 1 : 0};
    // Widened to 64 bits before multiplying, so that long data cannot wrap the product before the
    // limit is tested.
    const std::int64_t widthPx =
        SymbolWidthPx(std::int64_t(symbolData.size()), bar) * options.scale;
    // The text adds a line's height at most: well within twice the bars' height.
    const std::int64_t heightPx = std::int64_t(SymbolHeightPx(bar)) * 2 * options.scale;
    // The side is tested first, so the area is computed only for a width already within its limit.
    if (widthPx > kMaxPictureSidePx || widthPx * heightPx > kMaxPicturePixels)
        return Refused(ErrorKind::TooLarge,
                       MessageOf(ErrorKind::TooLarge, std::to_string(widthPx) + " pixels wide"));
    RgbPicture picture;
    bool drawn = false;
    // This route needs no font, so plain bars can be drawn even where cairo has none to offer.
    if (!bar.HumanReadable && !bar.CheckChar) {
        drawn = DrawBarsOnly(symbolData, bar.PrintOptimize, options.scale, AsciiUpperCase, picture);
    } else {
        const TextFace* face = CanvasFace(options.scale, !line.empty());
        if (!face) return Refused(ErrorKind::InvalidOption, "no font to print the text in");
        drawn = DrawWithText(symbolData, bar, options.scale, AsciiUpperCase, *face, picture, line);
    }
    if (!drawn) return Refused(ErrorKind::InvalidCharacter);
    Drawing drawing;
    drawing.widthPx = picture.widthPx;
    drawing.heightPx = picture.heightPx;
    drawing.pixels = Grey(picture.View());
    if (options.format == DrawFormat::Png) {
        // Density rises with the scale, so the nominal printed size stays the same: three times
        // the pixels at three times the dots per metre.
        const int dotsPerMeter = kDotsPerMeterAt96Dpi * options.scale;
        drawing.bytes = EncodePng(picture.View(), PngOptions{dotsPerMeter, dotsPerMeter});
    }
    return drawing;
}

struct SurfaceDeleter {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextDeleter {
    void operator()(cairo_t* context) const { cairo_destroy(context); }
};

// Paints a layout's bars and text in black, every layout unit unitsPerLayoutUnit of cr's.
void PaintLayout(cairo_t* cr, const PrintLayout& layout, double k, bool antialias) {
    cairo_set_source_rgb(cr, 0, 0, 0);
    // With antialiasing off, bar edges fall on whole pixels without grey fringes. The setting
    // governs shapes only; text follows the font options.
    cairo_set_antialias(cr, antialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    for (const PrintBar& bar : layout.bars)
        cairo_rectangle(cr, bar.left * k, layout.barsTop * k, bar.width * k, layout.barsHeight * k);
    // All bars form one path and are filled in a single call.
    cairo_fill(cr);
    if (layout.text.empty()) return;
    const std::string text = ToUtf8Text(layout.text);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    // For raster output the size is rounded to a whole pixel, and never below one: 6.6 becomes 7,
    // and 0.3 becomes 1 where plain rounding would give 0.
    cairo_set_font_size(
        cr, antialias ? layout.textSize * k : std::max(1.0, std::round(layout.textSize * k)));
    cairo_text_extents_t extents;
    cairo_text_extents(cr, text.c_str(), &extents);
    // Centres by advance width: a centre of 100 and an advance of 60 put the pen at 70.
    cairo_move_to(cr, layout.textCentreX * k - extents.x_advance / 2, layout.textBaseline * k);
    cairo_show_text(cr, text.c_str());
}

// Cairo's write callback for PdfOf; closure is the vector that collects the file, so it has to
// outlive the surface.
cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length) {
    auto* bytes = static_cast<std::vector<std::uint8_t>*>(closure);
    bytes->insert(bytes->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

// Returns the finished file, or an empty vector when cairo reports an error, which DrawPrint turns
// into a refusal. The page is measured in points: a label 50 mm wide is about 141.73 points.
std::vector<std::uint8_t> PdfOf(const PrintLayout& layout) {
    std::vector<std::uint8_t> bytes;
    {
        std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface(
            cairo_pdf_surface_create_for_stream(AppendBytes, &bytes,
                                                layout.labelWidth * kPointsPerMm,
                                                layout.labelHeight * kPointsPerMm));
        cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATOR, "Tarvelon");
        std::unique_ptr<cairo_t, ContextDeleter> cr(cairo_create(surface.get()));
        cairo_set_source_rgb(cr.get(), 1, 1, 1);
        cairo_paint(cr.get());
        PaintLayout(cr.get(), layout, kPointsPerMm, true);
        cairo_show_page(cr.get());
        // The context lets go of the surface before the surface is finished.
        cr.reset();
        // Finishing writes the rest of the file into bytes. Leaving that to the destructor would
        // be too late for the status test that follows.
        cairo_surface_finish(surface.get());
        if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return {};
    }
    return bytes;
}

std::string SvgOf(const PrintLayout& layout) {
    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    const std::string width = Number(layout.labelWidth), height = Number(layout.labelHeight);
    // The viewBox repeats the size in millimetres, so one user unit is one millimetre and layout
    // values go in unconverted.
    svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + width + "mm\" height=\"" +
           height + "mm\" viewBox=\"0 0 " + width + " " + height +
           "\" shape-rendering=\"crispEdges\">\n";
    svg += "<rect x=\"0\" y=\"0\" width=\"" + width + "\" height=\"" + height +
           "\" fill=\"#ffffff\"/>\n<g fill=\"#000000\">\n";
    const std::string top = Number(layout.barsTop), barsHeight = Number(layout.barsHeight);
    for (const PrintBar& bar : layout.bars) {
        svg += "<rect x=\"" + Number(bar.left) + "\" y=\"" + top + "\" width=\"" +
               Number(bar.width) + "\" height=\"" + barsHeight + "\"/>\n";
    }
    svg += "</g>\n";
    if (!layout.text.empty()) {
        // The viewer centres the text through text-anchor, so it needs no measuring here, unlike
        // in PaintLayout.
        svg += "<text x=\"" + Number(layout.textCentreX) + "\" y=\"" + Number(layout.textBaseline) +
               "\" font-family=\"DejaVu Sans, sans-serif\" font-size=\"" + Number(layout.textSize) +
               "\" text-anchor=\"middle\" fill=\"#000000\">" + XmlEscaped(ToUtf8Text(layout.text)) +
               "</text>\n";
    }
    svg += "</svg>\n";
    return svg;
}

// Encapsulated PostScript in millimetres; PostScript's y grows upwards, the layout's down.
std::string EpsOf(const PrintLayout& layout) {
    const double widthPt = layout.labelWidth * kPointsPerMm;
    const double heightPt = layout.labelHeight * kPointsPerMm;
    std::string eps = "%!PS-Adobe-3.0 EPSF-3.0\n%%Creator: Tarvelon\n";
    // The box is rounded up to whole points. The small subtraction keeps rounding noise from
    // adding a point: 25.4 mm is 72 points, and 72.00000000000001 would otherwise become 73.
    eps += "%%BoundingBox: 0 0 " + std::to_string(int(std::ceil(widthPt - 1e-6))) + " " +
           std::to_string(int(std::ceil(heightPt - 1e-6))) + "\n";
    eps += "%%HiResBoundingBox: 0 0 " + Fixed(widthPt) + " " + Fixed(heightPt) + "\n";
    // The scale makes one unit a millimetre; the closing grestore undoes it for a document that
    // embeds this one.
    eps += "%%LanguageLevel: 2\n%%EndComments\ngsave\n72 25.4 div dup scale\n";
    eps += "1 setgray 0 0 " + Fixed(layout.labelWidth) + " " + Fixed(layout.labelHeight) +
           " rectfill\n0 setgray\n";
    // The bars' lower edge measured from the bottom: a label 30 high with bars 15 high starting at
    // 5 gives 30 - 5 - 15 = 10.
    const std::string y = Fixed(layout.labelHeight - layout.barsTop - layout.barsHeight);
    const std::string height = Fixed(layout.barsHeight);
    for (const PrintBar& bar : layout.bars)
        eps += Fixed(bar.left) + " " + y + " " + Fixed(bar.width) + " " + height + " rectfill\n";
    if (!layout.text.empty()) {
        std::string literal = "(";
        for (const char c : ToUtf8Text(layout.text)) {
            // Parentheses delimit a PostScript string and a backslash escapes, so these three need
            // a backslash before them.
            if (c == '\\' || c == '(' || c == ')') literal += '\\';
            literal += c;
        }
        literal += ')';
        eps += "/Helvetica findfont " + Fixed(layout.textSize) + " scalefont setfont\n";
        // The interpreter measures the string itself: stringwidth leaves x and y, pop drops y, and
        // half the width is taken from the centre. A width of 20 about a centre of 25 starts at 25
        // - 10 = 15.
        eps += literal + " dup stringwidth pop 2 div " + Fixed(layout.textCentreX) + " exch sub " +
               Fixed(layout.labelHeight - layout.textBaseline) + " moveto show\n";
    }
    eps += "grestore\nshowpage\n%%EOF\n";
    return eps;
}

// Returns the first refusal, or nullopt when all values fit. The module is checked first because
// the limits on ratio and bar reduction are derived from it. The messages spell out most bounds,
// so they must change along with the constants.
std::optional<Drawing> CheckPrintOptions(const DrawOptions& o) {
    auto outside = [](double value, double low, double high) {
        // NaN compares false with both bounds and would slip through without the isfinite test.
        return !std::isfinite(value) || value < low || value > high;
    };
    if (outside(o.moduleMm, kMinModuleMm, kMaxModuleMm))
        return Refused(ErrorKind::InvalidOption,
                       "module " + Number(o.moduleMm, 6) + " mm: not from 0.1 to 10");
    if (outside(o.ratio, MinRatioFor(o.moduleMm), kMaxRatio))
        return Refused(ErrorKind::InvalidOption, "ratio " + Number(o.ratio, 6) + ": not from " +
                                                     Number(MinRatioFor(o.moduleMm), 6) +
                                                     " to 3 with this module");
    // The tiny allowance lets a reduction exactly at the limit pass despite rounding, such as 0.1
    // mm on a 0.25 mm module.
    if (outside(o.barReductionMm, 0, kMaxBarReductionOfModule * o.moduleMm + 1e-12))
        return Refused(ErrorKind::InvalidOption, "bar reduction " + Number(o.barReductionMm, 6) +
                                                     " mm: more than 40 % of the module");
    // Zero skips the range check and reaches the layout as it is.
    if (o.heightMm != 0 && outside(o.heightMm, kMinHeightMm, kMaxHeightMm))
        return Refused(ErrorKind::InvalidOption,
                       "height " + Number(o.heightMm, 6) + " mm: not from 1 to 1000");
    if (o.quietZoneModules < kMinQuietZoneModules || o.quietZoneModules > kMaxQuietZoneModules)
        return Refused(
            ErrorKind::InvalidOption,
            "quiet zone " + std::to_string(o.quietZoneModules) + ": not from 10 to 100 modules");
    if (o.dpi < kMinDpi || o.dpi > kMaxDpi)
        return Refused(ErrorKind::InvalidOption,
                       "dpi " + std::to_string(o.dpi) + ": not from 72 to 4800");
    return std::nullopt;
}

// The line replaces the data's under the bars, centred as the data's is, whatever its length.
void SetLine(PrintLayout& layout, std::u16string_view line) {
    // A layout without text is left alone, so a variant's line does not appear when no text was
    // laid out.
    if (!line.empty() && !layout.text.empty()) layout.text = line;
}

// Lays the symbol out in device dots and paints it for every format, then lays it out again in
// millimetres for the vector formats. The raster size limits therefore apply to svg, pdf and eps
// too: a high dpi can get one of them refused as too large.
Drawing DrawPrint(std::u16string_view symbolData, const DrawOptions& options,
                  std::u16string_view line) {
    if (std::optional<Drawing> bad = CheckPrintOptions(options)) return *bad;
    PrintSettings settings;
    settings.moduleMm = options.moduleMm;
    settings.ratio = options.ratio;
    settings.barReductionMm = options.barReductionMm;
    settings.heightMm = options.heightMm;
    // A variant's standard may ask for more quiet zone than the options give.
    settings.quietZoneModules = std::max(
        options.quietZoneModules, VariantMinQuietZoneModules(options.variant, options.moduleMm));
    settings.humanReadable = options.humanReadable;
    settings.checkChar = options.checkChar;

    PrintLayout raster = LayoutPrintSymbol(symbolData, settings, RasterDevice(options.dpi));
    if (!raster.ok()) return Refused(ErrorKind::InvalidCharacter, ToUtf8Text(raster.error));
    SetLine(raster, line);
    const std::int64_t widthPx = std::int64_t(raster.labelWidth);
    const std::int64_t heightPx = std::int64_t(raster.labelHeight);
    // Both sides are tested before the area, which keeps the product small.
    if (widthPx > kMaxPictureSidePx || heightPx > kMaxPictureSidePx ||
        widthPx * heightPx > kMaxPicturePixels)
        return Refused(ErrorKind::TooLarge,
                       MessageOf(ErrorKind::TooLarge,
                                 std::to_string(widthPx) + " x " + std::to_string(heightPx)));
    Drawing drawing;
    std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface(
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, int(widthPx), int(heightPx)));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        return Refused(ErrorKind::OutOfMemory);
    {
        // The block ends the context's life before the surface's memory is read.
        std::unique_ptr<cairo_t, ContextDeleter> cr(cairo_create(surface.get()));
        // The label is painted white first, so the quiet zones and the gaps between bars come out
        // light.
        cairo_set_source_rgb(cr.get(), 1, 1, 1);
        cairo_paint(cr.get());
        PaintLayout(cr.get(), raster, 1.0, false);
    }
    // Pending drawing has to reach the memory before it is read through the pointer below.
    cairo_surface_flush(surface.get());
    // Cairo's RGB24 is QImage's RGB32: 0xXXRRGGBB in native order, the stride in bytes.
    const RgbView pixels{
        reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(surface.get())),
        std::int32_t(widthPx), std::int32_t(heightPx),
        cairo_image_surface_get_stride(surface.get())};
    drawing.widthPx = pixels.widthPx;
    drawing.heightPx = pixels.heightPx;
    drawing.pixels = Grey(pixels);

    // Only the vector formats pay for a second layout; for the others this stays a default one
    // that the switch does not use.
    PrintLayout vector = options.format == DrawFormat::Svg || options.format == DrawFormat::Pdf ||
                                 options.format == DrawFormat::Eps
                             ? LayoutPrintSymbol(symbolData, settings, kVectorDevice)
                             : PrintLayout{};
    SetLine(vector, line);
    switch (options.format) {
        case DrawFormat::Pixels:
            break;
        case DrawFormat::Png: {
            const int dotsPerMeter = int(std::lround(options.dpi / kMetresPerInch));
            drawing.bytes = EncodePng(pixels, PngOptions{dotsPerMeter, dotsPerMeter});
            break;
        }
        case DrawFormat::Svg: {
            const std::string svg = SvgOf(vector);
            drawing.bytes.assign(svg.begin(), svg.end());
            break;
        }
        case DrawFormat::Eps: {
            const std::string eps = EpsOf(vector);
            drawing.bytes.assign(eps.begin(), eps.end());
            break;
        }
        case DrawFormat::Pdf:
            drawing.bytes = PdfOf(vector);
            // An empty result is PdfOf's sign of failure.
            if (drawing.bytes.empty())
                return Refused(ErrorKind::OutOfMemory, "the PDF writer failed");
            break;
    }
    return drawing;
}

// What the options ask of a variant that cannot be; nullopt when they fit.
std::optional<Drawing> CheckVariantOptions(const DrawOptions& o) {
    // The enum comes from the caller and may hold any integer, so its range is tested before the
    // variant is used. The test relies on None being the first enumerator and Auto the last.
    if (int(o.variant) < int(Variant::None) || int(o.variant) > int(Variant::Auto))
        return Refused(ErrorKind::InvalidOption, "no such variant");
    // Stands before the early return for None, so a VIN prefix without any variant is refused as
    // well.
    if (o.vinPrefix && o.variant != Variant::Vin)
        return Refused(ErrorKind::InvalidOption, "the VIN prefix goes with the VIN variant");
    if (o.variant == Variant::None) return std::nullopt;
    if (o.variant == Variant::Auto)
        return Refused(ErrorKind::InvalidOption, "auto reads; name the variant to draw");
    const std::string name(VariantName(o.variant));
    if (o.checkChar)
        return Refused(ErrorKind::InvalidOption,
                       name + ": the standard sets the symbol's check, which it draws itself");
    if (o.fullAscii)
        return Refused(ErrorKind::InvalidOption,
                       name + ": the standard fixes the symbol characters, not Full ASCII");
    // Canvas geometry uses neither ratio nor height, so a conflict over them matters only in
    // print.
    if (o.geometry == DrawGeometry::Print) {
        const std::u16string conflict = VariantGeometryConflict(o.variant, o.ratio, o.heightMm);
        if (!conflict.empty()) return Refused(ErrorKind::InvalidOption, ToUtf8Text(conflict));
    }
    return std::nullopt;
}

}  // namespace

// Order matters here: decode, check the variant's options, encode, then check the encoded
// characters. The exception handler turns anything thrown on the way into an OutOfMemory refusal.
Drawing Draw(std::string_view data, const DrawOptions& options) {
    try {
        const std::optional<std::u16string> text = FromUtf8Text(data);
        if (!text) return Refused(ErrorKind::InvalidCharacter, "data is not UTF-8");
        if (text->empty()) return Refused(ErrorKind::NoData);
        if (std::optional<Drawing> bad = CheckVariantOptions(options)) return *bad;
        std::u16string symbolData = *text;
        std::u16string line;
        // A variant takes precedence over Full ASCII, though CheckVariantOptions has already
        // refused the two together. Only a variant sets line; otherwise it stays empty and the
        // text under the bars comes from the data.
        if (options.variant != Variant::None) {
            VariantSymbol variant = EncodeVariant(options.variant, *text, options.vinPrefix);
            if (!variant.ok())
                return Refused(api_detail::KindOfVariantError(variant.error),
                               ToUtf8Text(variant.reason));
            symbolData = std::move(variant.symbol);
            line = std::move(variant.humanReadable);
        } else if (options.fullAscii) {
            FullAsciiText encoded = EncodeFullAscii(*text);
            if (!encoded.ok())
                return Refused(ErrorKind::InvalidCharacter,
                               ToUtf8Text(text->substr(encoded.nonAsciiAt, 1)) +
                                   ToUtf8Text(kInvalidCharSuffix));
            symbolData = std::move(encoded.symbol);
        }
        // Checks what will be drawn, not what was passed in, so text that Full ASCII has encoded
        // is judged by its encoded form.
        const std::u16string invalid = FirstInvalid(symbolData);
        if (!invalid.empty())
            return Refused(ErrorKind::InvalidCharacter,
                           ToUtf8Text(invalid + std::u16string(kInvalidCharSuffix)));
        // Any geometry other than Canvas goes to the print route.
        return options.geometry == DrawGeometry::Canvas ? DrawCanvas(symbolData, options, line)
                                                        : DrawPrint(symbolData, options, line);
    } catch (...) {
        return Refused(ErrorKind::OutOfMemory);
    }
}

// Reports every failure, a thrown exception included, as WriteFailed. The reason may be null, and
// it is left untouched on success.
ErrorKind WriteFile(const std::string& path, std::span<const std::uint8_t> bytes,
                    std::string* reason) {
    try {
        const std::string failure = WriteFileAtomically(
            path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
            false);
        if (failure.empty()) return ErrorKind::None;
        if (reason) *reason = failure;
    } catch (...) {
        if (reason) *reason = "out of memory";
    }
    return ErrorKind::WriteFailed;
}

}  // namespace tarvelon
