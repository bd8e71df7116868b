#include <QString>

#include "cli/cli_support.h"
#include "cli/command_line.h"
#include "lang/language.h"
#include "lang/qt_catalogue.h"

// tarvelon-cli: the command line on Qt, which tarvelon becomes for every command line that
// its own quick path does not answer. Started by hand without a verb, it says what it needs.
int main(int argc, char** argv) {
    std::string languageError;
    argc = tarvelon::TakeLanguageOption(argc, argv, &languageError);
    if (argc < 0) return tarvelon::UsageError(QString::fromStdString(languageError));
    if (argc <= 1) {
        return tarvelon::UsageError(tarvelon::QTr(
            "cli", "no command given: use draw or read (tarvelon alone opens the window)"));
    }
    return tarvelon::RunCommandLine(argc, argv);
}
