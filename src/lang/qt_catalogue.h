#pragma once

#include <QString>

#include "lang/catalogue.h"

// The message catalogue through Qt's translators, for the programs on Qt.
namespace tarvelon {

/// Installs the translator of language into the running QCoreApplication (which must exist),
/// in place of the other language's, so that QCoreApplication::translate answers in it, and
/// makes it the CurrentLanguage() of the code without Qt.
/// Returns false when the compiled catalogue could not be loaded.
bool InstallTranslator(Language language);

/// key's text through the installed translator.
QString QtTr(const MessageKey& key);

/// The message from the catalogue's table, in CurrentLanguage(): for code on Qt that runs
/// without an application object (and so without its translators), such as read.
inline QString QTr(const char* context, const char* source, const char* disambiguation = "") {
    const std::string_view text = Tr(context, source, disambiguation);
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

/// The renderer's refusal of data ("€ 字符无效") in CurrentLanguage(); any other text as it
/// is.
QString RendererMessage(const QString& rendererText);

}  // namespace tarvelon
