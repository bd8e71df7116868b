/*
 * Puts the --help text together from message pieces and writes it to standard output. PrintHelp
 * passes each piece through Tr as it prints it, then lists the error codes from ErrorKindRows, so
 * a row added to that table shows up here without a change to the text.
 */
#include "cli/help_text.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "cli/print_options.h"
#include "lang/error_kinds.h"

namespace tarvelon {
namespace {

constexpr MessageKey kUsage =
    Msg("help", R"(Usage: tarvelon                                 open the window
       tarvelon draw [OPTIONS] -o FILE DATA     draw one Code 39 symbol into FILE
       tarvelon draw [OPTIONS] -o DIR --batch LIST
                                                draw one symbol per line of LIST
       tarvelon read [--all | --at X,Y [--tries N]] [--check] [--full-ascii] [--json]
                     FILE...
                                                read the symbol in each picture
       tarvelon --help | --version
)");

// The raw string opens with a line break, which sets this piece off from the one printed before
// it.
constexpr MessageKey kCommonHelp = Msg("help", R"(
  --                   ends the options, so that DATA may begin with "-"
                         tarvelon draw -o minus.png -- -42
  --lang zh|en         the language of messages (otherwise the locale's: LANGUAGE, LC_ALL,
                       LC_MESSAGES, LANG; English for en*, Chinese for zh* and for C)
                         tarvelon --lang en read scan.png
  -h, --help           show this help
  -V, --version        show the version

Output of read: the data, one line per picture; with several pictures, each line is
FILE, a tab, and the data. Errors go to standard error.

Read --full-ascii prints a symbol's control characters and backslashes as \n, \t, \xHH
and \\, so that each symbol stays one line; --json gives the exact text.

Exit status:
  0  every symbol was drawn, every picture decoded
  1  some batch line was refused, or some picture did not decode
  2  a usage error, refused DATA, or a file that could not be read or written
)");

// Writes by length, since a string_view need not end in a null, and takes any percent sign in the
// text literally.
void Print(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); }

}  // namespace

void PrintHelp() {
    // The order here is the order on the screen: usage first, the common options and exit statuses
    // last.
    for (const MessageKey& piece : {kUsage, kDrawHelp, kPrintHelp, kReadHelp, kCommonHelp})
        Print(Tr(piece));
    Print("\n");
    Print(
        Tr("help", "Error codes (\"error_code\" of read --json; the library's ErrorName with _):"));
    Print("\n");
    // The code is padded to 22 columns so that the meanings line up; the std::string supplies the
    // terminating null that %s needs.
    for (const ErrorKindRow& row : ErrorKindRows())
        std::printf("  %-22s %s\n", row.code, std::string(Tr(row.meaning)).c_str());
}

}  // namespace tarvelon
