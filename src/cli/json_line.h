#pragma once

#include <string>
#include <vector>

#include "read/read_picture.h"
#include "symbology/code39_variants.h"

namespace tarvelon {

/// One JSON Lines record for a picture, newline included: {"file", "page", "symbols": [{
/// "text", "raw", "corners", "angle", "lines_agreed", "check", "full_ascii"}], "error"}.
/// file and error are UTF-8; "page" is null when page is 0 (the file itself failed);
/// "full_ascii" appears only with withFullAscii, "error" only when error is not empty, and
/// after it "error_code", the failure's identifier (ErrorCode), when errorCode is not null.
/// With variants (one per symbol), each symbol ends with "variant": {"name", "meaning",
/// "fields"} when it validates, {"name": null, "error", "reason"} when it failed, or null
/// for a reading of no variant and no error (none was named and none fits).
std::string JsonLineUtf8(const std::string& file, int page,
                         const std::vector<SymbolReport>& symbols, const std::string& error,
                         bool withFullAscii, const std::vector<VariantReading>* variants = nullptr,
                         const char* errorCode = nullptr);

}  // namespace tarvelon
