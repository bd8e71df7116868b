#pragma once

#include <optional>
#include <string>
#include <string_view>

// Which language the tool speaks: chosen from the locale, or by --lang. No Qt, so that the
// quick paths of the command line and the library choose alike.
namespace tarvelon {

enum class Language { Chinese, English };

/// The language for these locale settings (each may be null): LC_ALL, then LC_MESSAGES,
/// then LANG name the locale. A C or POSIX locale (or none) is Chinese, and LANGUAGE is then
/// ignored, as gettext ignores it; otherwise the first entry of LANGUAGE that is zh or en
/// decides, then the locale itself: zh* Chinese, anything else English.
Language LanguageOfLocale(const char* language, const char* lcAll, const char* lcMessages,
                          const char* lang);
/// LanguageOfLocale of this process's environment.
Language LanguageFromEnvironment();

/// "zh" or "en" (any case); nullopt for anything else.
std::optional<Language> ParseLanguage(std::string_view name);
/// "zh" or "en".
const char* LanguageName(Language language);

/// The language messages are given in; LanguageFromEnvironment until SetLanguage.
Language CurrentLanguage();
void SetLanguage(Language language);

/// Takes every "--lang X" and "--lang=X" out of argv before the first "--", sets the
/// language (the environment's when none is given), and returns the new argc. On a value
/// that is not zh or en returns -1 with the message in *error; argv is then unchanged.
int TakeLanguageOption(int argc, char** argv, std::string* error);

}  // namespace tarvelon
