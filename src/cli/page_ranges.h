#pragma once

#include <string_view>
#include <utility>
#include <vector>

namespace tarvelon {

/// Pages chosen by --pages: "1-3,7", "5-" (to the end); 1-based, in ascending order.
struct PageRanges {
    struct Range {
        int first = 1;
        int last = 1;        ///< the last page asked for; unused when toEnd
        bool toEnd = false;  ///< "N-": whatever pages there are from first on
    };
    std::vector<Range> ranges;
    bool Contains(int page) const;
    /// The first chosen page above pageCount, or 0 when all lie within. A range that names
    /// its last page misses whatever of it the file does not have, however large that page.
    int FirstMissing(int pageCount) const;
};

/// Parses a --pages value (UTF-8): numbers from 1 to 2147483647, "-" and ","; blanks around
/// a number are ignored, a sign is not taken. false on anything else.
bool ParsePageRanges(std::string_view text, PageRanges* ranges);

}  // namespace tarvelon
