#pragma once

#include <vector>

#include "scan/scan_reader.h"

namespace tarvelon::scan {

/// Gradients are taken on every step-th pixel of every step-th row, so that a large photo is
/// located at the cost of about this many samples; symbols in such photos have modules of
/// several pixels, which the coarser grid still resolves.
inline constexpr double kLocateSamples = 3.0e6;

/// A region where many parallel edges share one direction: where a symbol may be.
struct Candidate {
    PointPx centre;
    /// Unit vector across the edges, the direction scan lines take (either way along it).
    double ux = 1;
    double uy = 0;
    /// Half the region's extent along (ux, uy) and across it, in picture pixels.
    double halfLengthPx = 0;
    double halfWidthPx = 0;
    /// Larger is more bar-like: coherent edge energy over the region.
    double score = 0;
};

/// Regions of parallel edges at any angle, best first, at most a bounded number of them so
/// that a picture full of texture costs no more than any other. With onlyTexture, also whether
/// the picture is texture throughout (noise, grain, a plain surface's photo): large blocks
/// everywhere with edges in no direction, where even a faint or noisy symbol makes its
/// blocks lean one way.
/// samples bounds the gradient samples taken (every step-th pixel of every step-th row).
/// With barsEverywhere, also whether every block of the fine grid is bar-like (stripes, a
/// ramp of steps, a screen of lines): no block lies inside a bar or a space without an edge.
std::vector<Candidate> LocateCandidates(const LumaView& picture, bool* onlyTexture = nullptr,
                                        double samples = kLocateSamples,
                                        bool* barsEverywhere = nullptr);

}  // namespace tarvelon::scan
