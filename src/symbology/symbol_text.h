#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "tarvelon/pixels.h"

namespace tarvelon {

/// True when the last of the symbol characters is the modulo-43 check character of the ones
/// before it. False for an empty text or one holding a character outside the 43 data
/// characters.
bool HasValidCheckChar(std::u16string_view symbol);

/// Full ASCII: every ASCII character as one or two symbol characters ("a" is "+A", "!" is
/// "/A", NUL is "%U"). Digits, capitals, space, "-" and "." stand for themselves.
struct FullAsciiText {
    std::u16string symbol;  ///< the symbol characters; empty when refused
    /// Position of the first code unit above 127 in the text, or npos when all are ASCII.
    std::size_t nonAsciiAt = std::u16string_view::npos;
    bool ok() const { return nonAsciiAt == std::u16string_view::npos; }
};

/// The symbol characters that spell text in Full ASCII, or the position of the first code
/// unit that is not ASCII.
FullAsciiText EncodeFullAscii(std::u16string_view text);

/// The ASCII text that symbol characters spell in Full ASCII; nullopt when they are not a
/// Full ASCII sequence: a "$", "%", "/" or "+" not followed by a capital letter.
std::optional<std::u16string> DecodeFullAscii(std::u16string_view symbol);

/// What a symbol read as raw symbol characters says.
struct SymbolMeaning {
    /// The data: without its check character when that is valid, Full ASCII decoded when
    /// asked and possible; the raw characters when the check character is wrong.
    std::u16string text;
    CheckState check = CheckState::None;
    /// True when the text was decoded from Full ASCII; false when that was not asked for, the
    /// raw characters are no Full ASCII sequence, or the check character is wrong.
    bool fullAscii = false;
};

/// Interprets raw symbol characters: with withCheck, the last one is the modulo-43 check
/// character, verified over the raw characters; then, with withFullAscii, the rest is
/// decoded as Full ASCII where it is a Full ASCII sequence.
SymbolMeaning InterpretSymbol(std::u16string_view raw, bool withCheck, bool withFullAscii);

}  // namespace tarvelon
