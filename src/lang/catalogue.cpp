/*
 * Looks messages up by binary search in a table built into the program, and fills numbered markers
 * in the text found. Lookup and table must agree on one sort order, which Compare defines. Nothing
 * here changes the table.
 */
#include "lang/catalogue.h"

#include <algorithm>
#include <cstring>

namespace tarvelon {
namespace {

// The generated table, sorted by context, source and disambiguation (byte order).
#include "lang/catalogue_data.inc"

int Compare(const CatalogueEntry& entry, const MessageKey& key) {
    if (const int c = std::strcmp(entry.context, key.context)) return c;
    if (const int c = std::strcmp(entry.source, key.source)) return c;
    // A null disambiguation counts as empty; context and source must not be null.
    return std::strcmp(entry.disambiguation, key.disambiguation ? key.disambiguation : "");
}

}  // namespace

std::string_view Tr(const MessageKey& key, Language language) {
    const CatalogueEntry* begin = std::begin(kCatalogue);
    const CatalogueEntry* end = std::end(kCatalogue);
    const CatalogueEntry* found = std::lower_bound(
        begin, end, key, [](const CatalogueEntry& entry, const MessageKey& wanted) {
            return Compare(entry, wanted) < 0;
        });
    // lower_bound yields the first entry not below the key, which may be a different message, so
    // equality is checked again.
    if (found == end || Compare(*found, key) != 0) return key.source;
    return language == Language::English ? found->english : found->chinese;
}

std::string FormatMessage(std::string_view pattern, std::initializer_list<std::string_view> args) {
    std::string out;
    out.reserve(pattern.size() + 32);
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        // Only one digit is read: "%10" becomes the first argument followed by "0".
        if (c == '%' && i + 1 < pattern.size() && pattern[i + 1] >= '1' && pattern[i + 1] <= '9') {
            const std::size_t index = std::size_t(pattern[i + 1] - '1');
            if (index < args.size()) {
                // Inserted text is not scanned again, so a "%2" inside an argument stays.
                out += *(args.begin() + index);
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

std::span<const CatalogueEntry> CatalogueEntries() { return kCatalogue; }

}  // namespace tarvelon
