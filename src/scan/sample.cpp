#include "scan/sample.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tarvelon::scan {

ScanLine ClippedLine(const LumaView& picture, PointPx a, PointPx b) {
    ScanLine line;
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double length = std::hypot(dx, dy);
    if (length < 1) return line;
    // Liang-Barsky clipping to the box in which all four interpolation neighbours exist.
    const double lo = 0.5, hiX = picture.widthPx - 0.5, hiY = picture.heightPx - 0.5;
    double t0 = 0, t1 = 1;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x - lo, hiX - a.x, a.y - lo, hiY - a.y};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0) return line;
            continue;
        }
        const double r = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, r);
        else
            t1 = std::min(t1, r);
    }
    if (t1 <= t0) return line;
    line.ux = dx / length;
    line.uy = dy / length;
    line.origin = {a.x + t0 * dx, a.y + t0 * dy};
    double span = (t1 - t0) * length;
    // Samples on pixel centres along the line's main direction: a module of one pixel read
    // halfway between two pixels would be a grey smear.
    const bool across = std::fabs(line.ux) >= std::fabs(line.uy);
    const double main = across ? line.origin.x : line.origin.y;
    const double step = across ? line.ux : line.uy;
    const double centred = std::floor(main) + 0.5;
    double shift = (centred - main) / step;
    if (shift < 0) shift += 1 / std::fabs(step);
    if (shift <= span) {
        line.origin = {line.origin.x + shift * line.ux, line.origin.y + shift * line.uy};
        span -= shift;
    }
    line.count = int(span) + 1;
    return line;
}

namespace {

// The level between the pixels x0 and x1 of rows r0 and r1, at fx across and fy down.
inline float Bilinear(const std::uint8_t* r0, const std::uint8_t* r1, int x0, int x1, float fx,
                      float fy) {
    const float top = r0[x0] + fx * float(r0[x1] - r0[x0]);
    const float bottom = r1[x0] + fx * float(r1[x1] - r1[x0]);
    return top + fy * (bottom - top);
}

// Whether a line runs along a row from a pixel centre, one pixel a step: then every sample
// lies on a column's centre (the steps add up exactly in whole numbers), and interpolates
// between two rows only.
bool AlongRow(const ScanLine& line, double x) {
    constexpr double kExactWholeNumbers = 4503599627370496.0;  // 2^52
    return line.uy == 0 && (line.ux == 1 || line.ux == -1) && std::fabs(x) < kExactWholeNumbers &&
           x == std::floor(x);
}

// SampleLine of a line AlongRow: as the bilinear interpolation gives each sample, with no
// part of the next column (fx = 0), the level at row y0 plus fy of the step to row r1.
void SampleAlongRow(const std::uint8_t* r0, const std::uint8_t* r1, int x0, int step, float fy,
                    int count, float* values) {
    int i = 0;
#if defined(__SSE2__)
    const __m128 share = _mm_set1_ps(fy);
    const __m128i zero = _mm_setzero_si128();
    auto four = [&](const std::uint8_t* row, int from) {
        std::int32_t bytes;
        std::memcpy(&bytes, row + from, 4);
        const __m128i wide =
            _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(bytes), zero), zero);
        return _mm_cvtepi32_ps(wide);
    };
    for (; i + 4 <= count; i += 4) {
        // Forwards the four columns from x0 + i; backwards the four down from x0 - i, turned.
        const int from = step > 0 ? x0 + i : x0 - i - 3;
        __m128 top = four(r0, from), bottom = four(r1, from);
        if (step < 0) {
            top = _mm_shuffle_ps(top, top, _MM_SHUFFLE(0, 1, 2, 3));
            bottom = _mm_shuffle_ps(bottom, bottom, _MM_SHUFFLE(0, 1, 2, 3));
        }
        _mm_storeu_ps(values + i, _mm_add_ps(top, _mm_mul_ps(share, _mm_sub_ps(bottom, top))));
    }
#endif
    for (; i < count; ++i) {
        const int x = x0 + step * i;
        const float top = r0[x], bottom = r1[x];
        values[i] = top + fy * (bottom - top);
    }
}

}  // namespace

void SampleLine(const LumaView& picture, const ScanLine& line, std::vector<float>* out) {
    out->resize(std::size_t(std::max(0, line.count)));
    const int maxX = picture.widthPx - 1, maxY = picture.heightPx - 1;
    // Pixel centres lie at half-integers; the clipping keeps every sample within them, so the
    // lower neighbour is never negative and only the far edge needs care.
    float* values = out->data();
    const std::uint8_t* pixels = picture.pixels;
    const std::ptrdiff_t stride = picture.strideBytes;
    double x = line.origin.x - 0.5, y = line.origin.y - 0.5;
    if (line.count > 0 && AlongRow(line, x) && std::min(x, x + line.ux * (line.count - 1)) >= 0 &&
        std::max(x, x + line.ux * (line.count - 1)) <= maxX) {
        // The same row pair and share of the lower row for every sample, with the far edge's
        // care taken once.
        int y0 = int(y);
        float fy = float(y - y0);
        if (y0 >= maxY) y0 = maxY, fy = 0;
        if (y0 < 0) y0 = 0, fy = 0;
        const std::uint8_t* r0 = pixels + y0 * stride;
        const std::uint8_t* r1 = y0 < maxY ? r0 + stride : r0;
        SampleAlongRow(r0, r1, int(x), int(line.ux), fy, line.count, values);
        return;
    }
    // Each sample with the far edge's care where one of its neighbours lies past it.
    auto clamped = [&](int i, double sx, double sy) {
        int x0 = int(sx), y0 = int(sy);
        float fx = float(sx - x0), fy = float(sy - y0);
        if (x0 >= maxX) x0 = maxX, fx = 0;
        if (y0 >= maxY) y0 = maxY, fy = 0;
        if (x0 < 0) x0 = 0, fx = 0;
        if (y0 < 0) y0 = 0, fy = 0;
        const std::uint8_t* r0 = pixels + y0 * stride;
        const std::uint8_t* r1 = y0 < maxY ? r0 + stride : r0;
        values[i] = Bilinear(r0, r1, x0, x0 < maxX ? x0 + 1 : x0, fx, fy);
    };
    int i = 0;
#if defined(__SSE2__)
    // Four samples at a time where all four have their four neighbours, as most of a line's
    // samples do: the positions stepped one by one as below, and the same truncations,
    // conversions and single-precision operations on each as Bilinear (with no care needed,
    // the careful formula is that one).
    const __m128i lastColumn = _mm_set1_epi32(maxX - 1), lastRow = _mm_set1_epi32(maxY - 1);
    const __m128i lowByte = _mm_set1_epi32(0xFF);
    for (; i + 4 <= line.count; i += 4) {
        double px[4], py[4];
        for (int k = 0; k < 4; ++k, x += line.ux, y += line.uy) px[k] = x, py[k] = y;
        const __m128d x01 = _mm_set_pd(px[1], px[0]), x23 = _mm_set_pd(px[3], px[2]);
        const __m128d y01 = _mm_set_pd(py[1], py[0]), y23 = _mm_set_pd(py[3], py[2]);
        const __m128i ix01 = _mm_cvttpd_epi32(x01), ix23 = _mm_cvttpd_epi32(x23);
        const __m128i iy01 = _mm_cvttpd_epi32(y01), iy23 = _mm_cvttpd_epi32(y23);
        const __m128i ixs = _mm_unpacklo_epi64(ix01, ix23), iys = _mm_unpacklo_epi64(iy01, iy23);
        const __m128i zero = _mm_setzero_si128();
        const __m128i outside =
            _mm_or_si128(_mm_or_si128(_mm_cmplt_epi32(ixs, zero), _mm_cmpgt_epi32(ixs, lastColumn)),
                         _mm_or_si128(_mm_cmplt_epi32(iys, zero), _mm_cmpgt_epi32(iys, lastRow)));
        if (_mm_movemask_epi8(outside) != 0) {
            for (int k = 0; k < 4; ++k) clamped(i + k, px[k], py[k]);
            continue;
        }
        const __m128 fx = _mm_movelh_ps(_mm_cvtpd_ps(_mm_sub_pd(x01, _mm_cvtepi32_pd(ix01))),
                                        _mm_cvtpd_ps(_mm_sub_pd(x23, _mm_cvtepi32_pd(ix23))));
        const __m128 fy = _mm_movelh_ps(_mm_cvtpd_ps(_mm_sub_pd(y01, _mm_cvtepi32_pd(iy01))),
                                        _mm_cvtpd_ps(_mm_sub_pd(y23, _mm_cvtepi32_pd(iy23))));
        alignas(16) std::int32_t ix[4], iy[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(ix), ixs);
        _mm_store_si128(reinterpret_cast<__m128i*>(iy), iys);
        // Each sample's two pixels in its upper and lower row, as the low bytes of a word.
        alignas(16) std::int32_t upperPixels[4], lowerPixels[4];
        for (int k = 0; k < 4; ++k) {
            const std::uint8_t* r0 = pixels + iy[k] * stride + ix[k];
            std::uint16_t upper, lower;
            std::memcpy(&upper, r0, 2);
            std::memcpy(&lower, r0 + stride, 2);
            upperPixels[k] = upper;
            lowerPixels[k] = lower;
        }
        const __m128i u = _mm_load_si128(reinterpret_cast<const __m128i*>(upperPixels));
        const __m128i l = _mm_load_si128(reinterpret_cast<const __m128i*>(lowerPixels));
        const __m128i u0 = _mm_and_si128(u, lowByte), u1 = _mm_srli_epi32(u, 8);
        const __m128i l0 = _mm_and_si128(l, lowByte), l1 = _mm_srli_epi32(l, 8);
        const __m128 top =
            _mm_add_ps(_mm_cvtepi32_ps(u0), _mm_mul_ps(fx, _mm_cvtepi32_ps(_mm_sub_epi32(u1, u0))));
        const __m128 bottom =
            _mm_add_ps(_mm_cvtepi32_ps(l0), _mm_mul_ps(fx, _mm_cvtepi32_ps(_mm_sub_epi32(l1, l0))));
        _mm_storeu_ps(values + i, _mm_add_ps(top, _mm_mul_ps(fy, _mm_sub_ps(bottom, top))));
    }
#endif
    for (; i < line.count; ++i, x += line.ux, y += line.uy) clamped(i, x, y);
}

void PadCutEnds(PointPx a, PointPx b, ScanLine* line, std::vector<float>* profile) {
    // The light level next to an end: a tight crop starts with a narrow bar, and the wide
    // space after it lies within a few modules.
    constexpr int kLevelSamples = 48;
    const int n = line->count;
    if (n < 2 || int(profile->size()) != n) return;
    const double lastX = line->origin.x + (n - 1) * line->ux;
    const double lastY = line->origin.y + (n - 1) * line->uy;
    const double before = (line->origin.x - a.x) * line->ux + (line->origin.y - a.y) * line->uy;
    const double after = (b.x - lastX) * line->ux + (b.y - lastY) * line->uy;
    const int head = int(std::clamp(before, 0.0, double(kMaxPadSamples)));
    const int tail = int(std::clamp(after, 0.0, double(kMaxPadSamples)));
    if (head == 0 && tail == 0) return;
    const int near = std::min(n, kLevelSamples);
    const float first = *std::max_element(profile->begin(), profile->begin() + near);
    const float last = *std::max_element(profile->end() - near, profile->end());
    profile->insert(profile->end(), std::size_t(tail), last);
    profile->insert(profile->begin(), std::size_t(head), first);
    line->origin = {line->origin.x - head * line->ux, line->origin.y - head * line->uy};
    line->count = n + head + tail;
}

}  // namespace tarvelon::scan
