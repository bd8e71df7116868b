/*
 * Settles which of two languages messages appear in and keeps the choice in one atomic integer
 * shared by the process. The choice comes from the locale variables or from --lang, which is cut
 * out of the argument list. If none was made before, the first query reads the environment and
 * stores the result, so later changes to the variables do not alter it.
 */
#include "lang/language.h"

#include <atomic>
#include <cstdlib>
#include <string>
#include <vector>

#include "lang/catalogue.h"

namespace tarvelon {
namespace {

// -1 until chosen; otherwise the Language's value.
std::atomic<int> g_language{-1};

bool IsSet(const char* value) { return value && *value; }

bool StartsWith(std::string_view text, std::string_view head) {
    return text.substr(0, head.size()) == head;
}

// The C locale and its spellings with a code set ("C.UTF-8").
bool IsDefaultLocale(std::string_view locale) {
    return locale == "C" || locale == "POSIX" || StartsWith(locale, "C.");
}

std::optional<Language> LanguageOfEntry(std::string_view entry) {
    if (StartsWith(entry, "zh")) return Language::Chinese;
    if (StartsWith(entry, "en")) return Language::English;
    return std::nullopt;
}

}  // namespace

Language LanguageOfLocale(const char* language, const char* lcAll, const char* lcMessages,
                          const char* lang) {
    // An empty variable counts as unset, so an empty LC_ALL lets LC_MESSAGES or LANG decide. lang
    // may itself be null or empty, hence the second test below.
    const char* locale = IsSet(lcAll) ? lcAll : IsSet(lcMessages) ? lcMessages : lang;
    if (!IsSet(locale) || IsDefaultLocale(locale)) return Language::Chinese;
    if (IsSet(language)) {
        std::string_view list = language;
        // For "fr:en" the second entry gives English; for "fr:de" no entry matches and the locale
        // decides.
        while (!list.empty()) {
            const std::size_t colon = list.find(':');
            if (const auto chosen = LanguageOfEntry(list.substr(0, colon))) return *chosen;
            if (colon == std::string_view::npos) break;
            list.remove_prefix(colon + 1);
        }
    }
    return LanguageOfEntry(locale).value_or(Language::English);
}

Language LanguageFromEnvironment() {
    return LanguageOfLocale(std::getenv("LANGUAGE"), std::getenv("LC_ALL"),
                            std::getenv("LC_MESSAGES"), std::getenv("LANG"));
}

std::optional<Language> ParseLanguage(std::string_view name) {
    std::string lower(name);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    // The whole name must match, unlike in a locale: "en_GB" is refused here.
    if (lower == "zh") return Language::Chinese;
    if (lower == "en") return Language::English;
    return std::nullopt;
}

const char* LanguageName(Language language) { return language == Language::English ? "en" : "zh"; }

Language CurrentLanguage() {
    // Relaxed order is enough because no other data is published through this integer.
    int chosen = g_language.load(std::memory_order_relaxed);
    if (chosen < 0) {
        chosen = int(LanguageFromEnvironment());
        g_language.store(chosen, std::memory_order_relaxed);
    }
    return Language(chosen);
}

void SetLanguage(Language language) { g_language.store(int(language), std::memory_order_relaxed); }

int TakeLanguageOption(int argc, char** argv, std::string* error) {
    std::optional<Language> chosen;
    // Gathered here and written to argv only after the loop, which leaves argv untouched on both
    // error returns.
    std::vector<char*> kept;
    kept.reserve(std::size_t(argc));
    int i = 0;
    for (; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (i > 0 && arg == "--") break;
        std::string_view value;
        if (i > 0 && arg == "--lang") {
            if (i + 1 >= argc) {
                *error =
                    Tr(Msg("cli", "--lang needs a value: zh or en"), LanguageFromEnvironment());
                return -1;
            }
            value = argv[++i];
        } else if (i > 0 && StartsWith(arg, "--lang=")) {
            value = arg.substr(7);
        } else {
            kept.push_back(argv[i]);
            continue;
        }
        // A later --lang replaces an earlier one.
        chosen = ParseLanguage(value);
        if (!chosen) {
            *error =
                FormatMessage(Tr(Msg("cli", "--lang %1: not zh or en"), LanguageFromEnvironment()),
                              {"'" + std::string(value) + "'"});
            return -1;
        }
    }
    // Keeps "--" and what follows unread: "tool --lang en read -- --lang zh" shrinks from seven
    // arguments to five.
    for (; i < argc; ++i) kept.push_back(argv[i]);
    for (std::size_t k = 0; k < kept.size(); ++k) argv[k] = kept[k];
    // Keeps the shortened list ending in a null pointer, as argv does.
    if (int(kept.size()) < argc) argv[kept.size()] = nullptr;
    SetLanguage(chosen ? *chosen : LanguageFromEnvironment());
    return int(kept.size());
}

}  // namespace tarvelon
