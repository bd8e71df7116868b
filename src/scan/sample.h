#pragma once

#include <vector>

#include "scan/scan_reader.h"

namespace tarvelon::scan {

/// A straight line through the picture, sampled every stepPx pixels from origin.
struct ScanLine {
    PointPx origin;
    double ux = 1;  ///< unit direction
    double uy = 0;
    int count = 0;  ///< number of samples
};

/// The line from a to b, clipped to the picture (less one pixel all round, for the
/// interpolation); count is 0 when nothing of it lies inside.
ScanLine ClippedLine(const LumaView& picture, PointPx a, PointPx b);

/// Luminance along the line, one sample per pixel of length, bilinearly interpolated
/// (pixel centres at half-integers). out is resized to line.count.
void SampleLine(const LumaView& picture, const ScanLine& line, std::vector<float>* out);

/// Lengthens a sampled line where the picture cut off the line from a to b, at either end by
/// up to kMaxPadSamples, with the lightest level of the samples next to that end: a symbol
/// cropped tight to its bars (a drawing without quiet zones) then has a light quiet zone.
void PadCutEnds(PointPx a, PointPx b, ScanLine* line, std::vector<float>* profile);

inline constexpr int kMaxPadSamples = 48;

}  // namespace tarvelon::scan
