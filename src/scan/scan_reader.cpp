#include "scan/scan_reader.h"

#include "reader/decode_row.h"

namespace tarvelon {

ScanResult ScanPicture(const LumaView&) {
    ScanResult result;
    result.failure = std::u16string(kErrorBlank);
    return result;
}

}  // namespace tarvelon
