#pragma once

#include <QString>
#include <optional>
#include <span>
#include <string_view>

#include "cli/cli_support.h"

namespace tarvelon {

/// One option of a verb: its long name, an optional one-letter alias, whether it takes a
/// value, and what it does to the verb's request.
template <typename Request>
struct OptionRow {
    std::u16string_view name;   ///< "--check"
    std::u16string_view alias;  ///< "-o", or empty
    bool takesValue = false;
    /// Applies the option given as option (its name or alias) with value (empty for a flag):
    /// kExitOk, or kExitUsage with the message printed.
    int (*apply)(Request& request, const QString& option, const QString& value) = nullptr;
};

/// When arg names an option of table: reads its value from args (or refuses an inline value
/// of a flag, as command's message says) and applies it; kExitOk, or kExitUsage with the
/// message printed. nullopt when arg is no option of the table.
template <typename Request>
std::optional<int> ApplyOption(std::span<const OptionRow<Request>> table, const QString& command,
                               const QString& arg, Arguments& args, Request& request) {
    for (const OptionRow<Request>& row : table) {
        const auto view = [](std::u16string_view name) {
            return QStringView(name.data(), qsizetype(name.size()));
        };
        if (arg != view(row.name) && (row.alias.empty() || arg != view(row.alias))) continue;
        QString value;
        if (!row.takesValue) {
            if (args.HasInlineValue()) return NoValueExpected(command, arg);
        } else if (!args.Value(arg, &value)) {
            return kExitUsage;
        }
        return row.apply(request, arg, value);
    }
    return std::nullopt;
}

}  // namespace tarvelon
