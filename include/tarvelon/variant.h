#pragma once

#include <optional>
#include <string_view>

#include "tarvelon/export.h"

namespace tarvelon {

/// The application standards built on Code 39, by which raw symbol characters have a
/// meaning of their own (the pharmacy number of a Code 32 symbol, say). None is plain Code 39.
enum class Variant {
    None,
    Code32,   ///< Italian pharmacy code: 8 digits and a check digit as 6 base-32 characters
    Pzn,      ///< Pharmazentralnummer, 7 digits and a modulo-11 check digit, "-" first
    Pzn7,     ///< the older PZN: 6 digits and a check digit
    HibcLic,  ///< HIBC supplier labelling: "+", labeler, product, unit of measure, check
    HibcPas,  ///< HIBC provider applications: "+/", the data, check
    Logmars,  ///< MIL-STD-1189: any data with the modulo-43 check character
    Vin,      ///< vehicle identification number, 17 characters
    /// Reading: HIBC LIC, or PAS for symbols that start "+/". Drawing: as HibcLic.
    Hibc,
    /// Reading only: the first of HIBC LIC, HIBC PAS, PZN, PZN7, VIN (with a right check
    /// digit) and Code 32 that a symbol validates as; never LOGMARS, which any Code 39 with a
    /// right check character would be.
    Auto,
};

/// The variant's name as the command line spells it: "code32", "pzn", "pzn7", "hibc-lic",
/// "hibc-pas", "logmars", "vin", "hibc", "auto"; "" for None.
TARVELON_API std::string_view VariantName(Variant variant);

/// The variant of that name (as VariantName spells it), or nullopt for an unknown name.
TARVELON_API std::optional<Variant> VariantFromName(std::string_view name);

}  // namespace tarvelon
