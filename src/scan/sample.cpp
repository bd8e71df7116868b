#include "scan/sample.h"

#include <algorithm>
#include <cmath>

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
    line.count = int((t1 - t0) * length) + 1;
    return line;
}

void SampleLine(const LumaView& picture, const ScanLine& line, std::vector<float>* out) {
    out->resize(std::size_t(std::max(0, line.count)));
    const int maxX = picture.widthPx - 1, maxY = picture.heightPx - 1;
    for (int i = 0; i < line.count; ++i) {
        const double x = line.origin.x + i * line.ux - 0.5;
        const double y = line.origin.y + i * line.uy - 0.5;
        const int x0 = std::clamp(int(std::floor(x)), 0, maxX);
        const int y0 = std::clamp(int(std::floor(y)), 0, maxY);
        const double fx = std::clamp(x - x0, 0.0, 1.0), fy = std::clamp(y - y0, 0.0, 1.0);
        const std::uint8_t* r0 = picture.pixels + y0 * picture.strideBytes;
        const std::uint8_t* r1 = picture.pixels + std::min(y0 + 1, maxY) * picture.strideBytes;
        const int x1 = std::min(x0 + 1, maxX);
        const double top = r0[x0] + fx * (r0[x1] - r0[x0]);
        const double bottom = r1[x0] + fx * (r1[x1] - r1[x0]);
        (*out)[std::size_t(i)] = float(top + fy * (bottom - top));
    }
}

}  // namespace tarvelon::scan
