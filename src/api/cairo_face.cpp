/*
 * Rasterises a set of characters through cairo into a table of small coverage images, which the
 * canvas renderer can then place without calling cairo. One greyscale scratch surface and one
 * context serve the whole run: each character is measured once, then drawn once per sub-pixel
 * phase, scanned for inked pixels and cropped. Metrics are kept as integers in 64ths of a pixel,
 * and image offsets are relative to the pen. Any cairo failure yields nullopt instead of a partial
 * face.
 */
#include "api/cairo_face.h"

#include <cairo.h>

#include <cmath>
#include <memory>

#include "api/api_support.h"

namespace tarvelon::api_detail {
namespace {

struct SurfaceDeleter {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextDeleter {
    void operator()(cairo_t* context) const { cairo_destroy(context); }
};

}  // namespace

std::optional<TextFace> CairoTextFace(double pixelSize, std::u16string_view characters) {
    // Room for any glyph around the pen: an em and a half on every side.
    const int marginPx = int(std::ceil(pixelSize * 1.5)) + 2;
    // At 12 pixels to the em the margin is 18 + 2 = 20, so the surface is 40 by 40 with the pen
    // near its middle.
    const int sidePx = 2 * marginPx;
    std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface(
        cairo_image_surface_create(CAIRO_FORMAT_A8, sidePx, sidePx));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return std::nullopt;
    std::unique_ptr<cairo_t, ContextDeleter> cr(cairo_create(surface.get()));
    cairo_select_font_face(cr.get(), kFontFamily, CAIRO_FONT_SLANT_NORMAL,
                           CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr.get(), pixelSize);
    cairo_font_options_t* fontOptions = cairo_font_options_create();
    cairo_font_options_set_antialias(fontOptions, CAIRO_ANTIALIAS_GRAY);
    // Hinted metrics would round advances to whole pixels and make the 64ths kept below pointless.
    cairo_font_options_set_hint_metrics(fontOptions, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr.get(), fontOptions);
    // The context holds its own copy of the options, so this one can go at once.
    cairo_font_options_destroy(fontOptions);
    if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) return std::nullopt;

    cairo_font_extents_t fontExtents;
    cairo_font_extents(cr.get(), &fontExtents);
    TextFace face;
    // 64ths of a pixel: an ascent of 11.25 is stored as 720.
    face.ascent64 = std::int32_t(std::lround(fontExtents.ascent * 64));
    face.descent64 = std::int32_t(std::lround(fontExtents.descent * 64));
    face.characters = std::u16string(characters);
    // Each character is drawn alone, so every pair gets a kerning of zero.
    face.kerning64.assign(characters.size() * characters.size(), 0);
    for (const char16_t c : characters) {
        const std::string utf8 = ToUtf8Text(std::u16string_view(&c, 1));
        cairo_text_extents_t extents;
        cairo_text_extents(cr.get(), utf8.c_str(), &extents);
        face.advances64.push_back(std::int32_t(std::lround(extents.x_advance * 64)));
        for (int phase = 0; phase < kGlyphPhases; ++phase) {
            // Wipes the previous glyph; its leftover ink would otherwise widen this one's box.
            cairo_set_operator(cr.get(), CAIRO_OPERATOR_CLEAR);
            cairo_paint(cr.get());
            cairo_set_operator(cr.get(), CAIRO_OPERATOR_OVER);
            cairo_move_to(cr.get(), marginPx + phase / double(kGlyphPhases), marginPx);
            cairo_show_text(cr.get(), utf8.c_str());
            // Cairo must finish pending drawing before its pixel memory is read directly.
            cairo_surface_flush(surface.get());
            const unsigned char* data = cairo_image_surface_get_data(surface.get());
            const int stride = cairo_image_surface_get_stride(surface.get());
            // The box starts inside out, so a glyph without ink leaves right below left.
            int left = sidePx, right = -1, top = sidePx, bottom = -1;
            for (int y = 0; y < sidePx; ++y) {
                for (int x = 0; x < sidePx; ++x) {
                    // Rows are stride bytes apart, which may be more than sidePx.
                    if (!data[y * stride + x]) continue;
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
            GlyphImage glyph;
            if (right >= left) {
                // Offsets from the pen: with a margin of 20, ink starting at column 21 and row 11
                // gives left 1 and top -9.
                glyph.left = left - marginPx;
                glyph.top = top - marginPx;
                glyph.width = right - left + 1;
                glyph.height = bottom - top + 1;
                for (int y = top; y <= bottom; ++y)
                    for (int x = left; x <= right; ++x)
                        glyph.coverage.push_back(data[y * stride + x]);
            }
            // Blank glyphs are stored too, so character i at a phase stays at index i *
            // kGlyphPhases + phase.
            face.glyphs.push_back(std::move(glyph));
        }
    }
    // A cairo context keeps its first error, so this one test covers every call in the loop.
    if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) return std::nullopt;
    return face;
}

}  // namespace tarvelon::api_detail
