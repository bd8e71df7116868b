#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "lang/language.h"

// The message catalogue without Qt. Its texts come from the same translation files
// (translations/*.ts) that Qt's translators load, turned into a table at build time, so that
// the quick paths of the command line and the library say what the Qt programs say.
//
// A message is known by its context, its source text (the text the tool has always shown)
// and a disambiguation, empty unless one source text stands for two messages. lupdate finds
// calls of Tr and Msg as it finds QCoreApplication::translate (see translations/).
namespace tarvelon {

/// One message of the catalogue, for tables of messages.
struct MessageKey {
    const char* context;
    const char* source;  ///< UTF-8
    const char* disambiguation = "";
};

constexpr MessageKey Msg(const char* context, const char* source, const char* disambiguation = "") {
    return MessageKey{context, source, disambiguation};
}

/// The message in language (UTF-8); the source text itself for a message the catalogue does
/// not hold.
std::string_view Tr(const MessageKey& key, Language language);
/// The message in CurrentLanguage().
inline std::string_view Tr(const MessageKey& key) { return Tr(key, CurrentLanguage()); }
inline std::string_view Tr(const char* context, const char* source,
                           const char* disambiguation = "") {
    return Tr(MessageKey{context, source, disambiguation}, CurrentLanguage());
}

/// pattern with %1 to %9 replaced by the arguments in order, as QString::arg does for a
/// pattern whose markers are all different.
std::string FormatMessage(std::string_view pattern, std::initializer_list<std::string_view> args);

/// Every message of the catalogue, in both languages, for tests and for listing.
struct CatalogueEntry {
    const char* context;
    const char* source;
    const char* disambiguation;
    const char* chinese;
    const char* english;
};
std::span<const CatalogueEntry> CatalogueEntries();

}  // namespace tarvelon
