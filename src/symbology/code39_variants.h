#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tarvelon/variant.h"

namespace tarvelon {

/// The variants that symbols are, in the order Auto tries them (LOGMARS left out there).
inline constexpr Variant kAllVariants[] = {Variant::HibcLic, Variant::HibcPas, Variant::Pzn,
                                           Variant::Pzn7,    Variant::Vin,     Variant::Code32,
                                           Variant::Logmars};

/// Why data or read characters are not the variant; each has its own code.
enum class VariantError {
    None,
    WrongCheck,    ///< every character fits but the check digit or character does not
    WrongLength,   ///< the right characters, but too few or too many
    BadCharacter,  ///< a character outside the variant's set, or in the wrong place
    OutOfRange,    ///< a Code 32 value above 999999999
    NotVariant,    ///< read characters that do not have the variant's shape at all
};

/// The error's code for JSON and messages: "wrong-check", "wrong-length", "bad-character",
/// "out-of-range", "not-variant"; "" for None.
std::string_view VariantErrorCode(VariantError error);

/// A variant's data ready to draw, or why it was refused.
struct VariantSymbol {
    VariantError error = VariantError::None;
    std::u16string reason;         ///< in English, naming the fault; empty when accepted
    std::u16string symbol;         ///< the symbol characters, check included, no "*"
    std::u16string humanReadable;  ///< the line the standard prints under the bars
    bool ok() const { return error == VariantError::None; }
};

/// Validates data as the variant's input and makes its symbol. Digits for Code 32 (8, or 9
/// with the check digit, an "A" before them allowed), PZN (7 or 8) and PZN7 (6 or 7); HIBC
/// LIC: labeler, product and unit of measure ("A123BJC5D6E71"), or the whole symbol text
/// from "+" with its check character, which is then verified; HIBC PAS: the data after "+/",
/// or the whole text from "+/" with its check; LOGMARS: any Code 39 data; VIN: the 17
/// characters. Letters a..z count as capitals. A check digit given is verified. Hibc draws
/// as HibcLic. With vinPrefix a VIN's symbol has the "I" before it that vehicles often carry
/// (the line under the bars is the VIN alone); other variants ignore it.
/// Precondition: variant is neither None nor Auto.
VariantSymbol EncodeVariant(Variant variant, std::u16string_view data, bool vinPrefix = false);

/// What MIL-STD-1189 fixes for LOGMARS: the wide-to-narrow ratio and the least bar height.
inline constexpr double kLogmarsRatio = 3.0;
inline constexpr double kLogmarsMinHeightMm = 6.35;  // 0.25 in
inline constexpr double kLogmarsMinQuietZoneMm = 6.35;  // 0.25 in on each side

/// Why print geometry of this ratio and bar height (0: the default height) contradicts what
/// the variant's standard fixes, in English ("MIL-STD-1189 fixes the wide-to-narrow ratio at
/// 3:1, not 2.5"); empty when it does not.
std::u16string VariantGeometryConflict(Variant variant, double ratio, double heightMm);

/// The fewest modules of quiet zone on each side that the variant's standard allows at this
/// module width: LOGMARS asks for a quarter of an inch, so for modules under 0.635 mm more
/// than the usual 10. 0 for a variant that fixes none.
int VariantMinQuietZoneModules(Variant variant, double moduleMm);

/// Whether the check digit of a VIN is required to be right: North American VINs (the first
/// character 1 to 5) must carry it; elsewhere position 9 may be anything.
enum class VinCheck { Valid, Unchecked };

/// What read symbol characters mean as a variant.
struct VariantReading {
    Variant variant = Variant::None;  ///< the variant they validate as; None on failure
    VariantError error = VariantError::None;
    std::u16string reason;  ///< in English; empty when they validate
    /// The number or data the standard defines: "A931028462", the PZN's 8 digits, the HIBC
    /// data after its flag without the check character, the LOGMARS data, the VIN.
    std::u16string meaning;
    /// The named parts in order, such as {"labeler", "A123"}, {"product", ...},
    /// {"unit", "1"} for HIBC LIC or {"check", "valid"} for a VIN.
    std::vector<std::pair<std::string, std::u16string>> fields;
    bool ok() const { return error == VariantError::None; }
};

/// Interprets raw symbol characters (check character included, no "*") as the variant.
/// A VIN may come with the "I" some labels put before it. Precondition: variant is a
/// symbol's variant (not None, Hibc or Auto).
VariantReading InterpretVariant(Variant variant, std::u16string_view raw);

/// What raw symbol characters mean under the variant a read asks for, as every reader of
/// the library reports it: a named variant as InterpretVariant; Hibc as LIC, or as PAS
/// when they are no LIC; Auto as InterpretAnyVariant, but a symbol that fits none is a
/// reading of no variant and no error. Precondition: requested is not None.
VariantReading InterpretRequested(Variant requested, std::u16string_view raw);

/// The first variant in kAllVariants, LOGMARS left out (any Code 39 with a check character
/// would be one), that raw validates as, a VIN only with a right check digit; variant None
/// with NotVariant when none does.
VariantReading InterpretAnyVariant(std::u16string_view raw);

/// The check digit of a Code 32 number's first 8 digits (a Luhn sum: the digits at even
/// positions doubled). Precondition: 8 ASCII digits.
int Code32CheckDigit(std::u16string_view eightDigits);

/// The modulo-11 check digit of a PZN's first digits (7 for PZN, weights 1 to 7; 6 for PZN7,
/// weights 2 to 7), or nullopt when the remainder is 10: no PZN has those digits.
/// Precondition: 6 or 7 ASCII digits.
std::optional<int> PznCheckDigit(std::u16string_view digits);

/// The VIN's position-9 check character ("0".."9" or "X") of 17 VIN characters, or 0 when
/// one is outside the VIN's set.
char16_t VinCheckChar(std::u16string_view vin);

}  // namespace tarvelon
