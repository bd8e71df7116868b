/*
 * Builds each line in UTF-16 and converts it to UTF-8 only when it is printed.
 */
#include "cli/symbol_lines.h"

#include <string>

#include "cli/plain_output.h"

namespace tarvelon {

void PrintSymbols(const std::vector<SymbolReport>& symbols, std::u16string_view label,
                  bool escaped) {
    for (const SymbolReport& symbol : symbols) {
        // An invalid symbol is skipped whole, its label too, so it leaves no line.
        if (symbol.meaning.check == CheckState::Invalid) continue;
        std::u16string line = label.empty() ? std::u16string() : std::u16string(label) + u'\t';
        line += escaped ? EscapeSymbolText(symbol.meaning.text) : symbol.meaning.text;
        PrintLineUtf8(stdout, ToUtf8(line));
    }
}

}  // namespace tarvelon
