/*
 * Feeds the compiled catalogues to Qt's translators and keeps Qt's language and CurrentLanguage()
 * in step. The translators are loaded once and swapped on each change of language.
 */
#include "lang/qt_catalogue.h"

#include "lang/error_kinds.h"

#include <QCoreApplication>
#include <QTranslator>
#include <cassert>
#include <cstddef>

namespace tarvelon {
namespace lang_detail {
extern const unsigned char kChineseQm[];
extern const std::size_t kChineseQmSize;
extern const unsigned char kEnglishQm[];
extern const std::size_t kEnglishQmSize;
}  // namespace lang_detail

bool InstallTranslator(Language language) {
    assert(QCoreApplication::instance());
    // One translator of each language for the program's life: the bytes are static and the
    // translator only points at them.
    static QTranslator chinese;
    static QTranslator english;
    // Runs on the first call only, so a failed load is not tried again. The return below then
    // leaves the current language as it was.
    static const bool loaded =
        chinese.load(lang_detail::kChineseQm, int(lang_detail::kChineseQmSize)) &&
        english.load(lang_detail::kEnglishQm, int(lang_detail::kEnglishQmSize));
    if (!loaded) return false;
    SetLanguage(language);
    QTranslator& wanted = language == Language::English ? english : chinese;
    QTranslator& other = language == Language::English ? chinese : english;
    // Were the other translator left in, Qt could still take from it a text the wanted one lacks.
    QCoreApplication::removeTranslator(&other);
    return QCoreApplication::installTranslator(&wanted);
}

QString QtTr(const MessageKey& key) {
    // An empty disambiguation is passed as null, Qt's own way of saying there is none.
    const char* disambiguation =
        key.disambiguation && *key.disambiguation ? key.disambiguation : nullptr;
    return QCoreApplication::translate(key.context, key.source, disambiguation);
}

QString RendererMessage(const QString& rendererText) {
    return QString::fromStdString(RendererTextIn(rendererText.toStdU16String(), CurrentLanguage()));
}

}  // namespace tarvelon
