/*
 * Turns a page list such as "1-3,7" into ranges and answers questions about them. ParsePageRanges
 * cuts the text at commas and has ParsePage read each number; Contains and FirstMissing then scan
 * the list it filled. Ranges stay in the order written, neither sorted nor merged, so neither
 * query may rely on their order.
 */
#include "cli/page_ranges.h"

#include <algorithm>
#include <charconv>
#include <climits>

namespace tarvelon {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// A whole number from 1 up that fits an int, blanks around it ignored.
bool ParsePage(std::string_view text, int* page) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    // Text is empty here for "-5", where nothing stands before the dash, or for a part of blanks
    // only.
    if (text.empty() || text.front() < '0' || text.front() > '9') return false;
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end test refuses leftovers as in "3x"; a number too large for int sets error.
    if (error != std::errc() || end != text.data() + text.size() || value < 1) return false;
    *page = value;
    return true;
}

}  // namespace

bool PageRanges::Contains(int page) const {
    for (const Range& range : ranges)
        if (page >= range.first && (range.toEnd || page <= range.last)) return true;
    return false;
}

int PageRanges::FirstMissing(int pageCount) const {
    int missing = 0;
    for (const Range& range : ranges) {
        // "N-" asks for what there is from N on; it misses only when N itself is beyond.
        const int asked = range.toEnd ? range.first : range.last;
        if (asked > pageCount) {
            // With 5 pages, "3-9" first misses max(3, 6) = 6, while "8-9" misses 8.
            const int page = std::max(range.first, pageCount + 1);
            if (missing == 0 || page < missing) missing = page;
        }
    }
    return missing;
}

bool ParsePageRanges(std::string_view text, PageRanges* ranges) {
    ranges->ranges.clear();
    for (std::size_t from = 0;;) {
        // Without another comma, npos is clamped to the text's size, which also ends the loop
        // below. A trailing comma leaves one more, empty part, which ParsePage refuses.
        const std::size_t comma = std::min(text.find(',', from), text.size());
        const std::string_view part = text.substr(from, comma - from);
        const std::size_t dash = part.find('-');
        PageRanges::Range range;
        if (!ParsePage(part.substr(0, dash), &range.first)) return false;
        range.last = range.first;
        if (dash != std::string_view::npos) {
            const std::string_view lastText = part.substr(dash + 1);
            if (lastText.empty()) {
                range.toEnd = true;
            } else if (!ParsePage(lastText, &range.last) || range.last < range.first) {
                return false;
            }
        }
        ranges->ranges.push_back(range);
        if (comma == text.size()) break;
        from = comma + 1;
    }
    return !ranges->ranges.empty();
}

}  // namespace tarvelon
