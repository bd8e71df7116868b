#pragma once

#include <vector>

#include "scan/decode.h"

namespace tarvelon::scan {

/// The scan lines of one region are numbered from 0 to less than this.
inline constexpr int kMaxReadLines = 64;

/// A read of one scan line placed on the region's axis: r runs along the reading direction
/// (the axis coordinate times the orientation), offset across it.
struct PlacedRead {
    LineRead read;  ///< its valueStarts moved into rValueStarts
    int orientation = 1;               ///< +1 reads along the axis, -1 against it
    double rStart = 0;                 ///< where the start character begins (when seen)
    double rStop = 0;                  ///< where the stop character ends (when seen)
    std::vector<double> rValueStarts;  ///< where each character read begins
    int line = 0;                      ///< which scan line, 0 to kMaxReadLines - 1
    double offset = 0;                 ///< the line's offset across the axis
};

/// A symbol that the scan lines of one region support.
struct CombinedSymbol {
    std::vector<int> values;
    int orientation = 1;
    double rStart = 0, rStop = 0;
    double offsetMin = 0, offsetMax = 0;
    /// The start and stop lie shear x offset further along r on a line at that offset.
    double shear = 0;
    int linesAgreed = 0;
};

/// Merges the reads of a region character by character: lines that each read only part of a
/// symbol (from its start or back from its stop) fill in each other's gaps. A symbol is kept
/// when every character has at least two lines for it and no real dissent, or when one line
/// reads it whole and strictly and no line disagrees. unconfirmed is set when some symbol was
/// read but could not be confirmed.
std::vector<CombinedSymbol> CombineReads(const std::vector<PlacedRead>& reads, bool* unconfirmed);

}  // namespace tarvelon::scan
