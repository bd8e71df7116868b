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

/// The fine grid's blocks of a located picture, row by row from the top-left: which carry any
/// edge at all (a block that carries none is plain, and stays plain in the picture halved),
/// and the direction of those that are bar-like.
struct BlockMap {
    /// The grid's step in pixels: up to 2, every edge between two neighbouring pixels lies
    /// under some gradient sample; from 3, an edge may fall between them.
    int stepPx = 0;
    double blockPx = 0;  ///< a block's side in picture pixels
    int cols = 0;
    int rows = 0;
    std::vector<bool> edged;
    /// Radians, 0 to pi, of the direction across a bar-like block's edges (the direction of
    /// Candidate::ux, uy); -1 for a block that is not bar-like.
    std::vector<float> barAngle;
};

/// Regions of parallel edges at any angle, best first, at most a bounded number of them so
/// that a picture full of texture costs no more than any other. With onlyTexture, also whether
/// the picture is texture throughout (noise, grain, a plain surface's photo): large blocks
/// everywhere with edges in no direction, where even a faint or noisy symbol makes its
/// blocks lean one way.
/// samples bounds the gradient samples taken (every step-th pixel of every step-th row).
/// With barsEverywhere, also whether every block of the fine grid is bar-like (stripes, a
/// ramp of steps, a screen of lines): no block lies inside a bar or a space without an edge.
/// With blocks, also which blocks carry edges.
std::vector<Candidate> LocateCandidates(const LumaView& picture, bool* onlyTexture = nullptr,
                                        double samples = kLocateSamples,
                                        bool* barsEverywhere = nullptr, BlockMap* blocks = nullptr);

}  // namespace tarvelon::scan
