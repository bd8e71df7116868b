#pragma once

#include <algorithm>

namespace tarvelon::scan {

/// Whether whole begins with part (part no longer than whole).
template <typename Sequence>
bool IsHead(const Sequence& part, const Sequence& whole) {
    return part.size() <= whole.size() && std::equal(part.begin(), part.end(), whole.begin());
}

/// Whether whole ends with part (part no longer than whole).
template <typename Sequence>
bool IsTail(const Sequence& part, const Sequence& whole) {
    return part.size() <= whole.size() && std::equal(part.rbegin(), part.rend(), whole.rbegin());
}

}  // namespace tarvelon::scan
