#include "cli/json_line.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "cli/plain_output.h"

namespace tarvelon {
namespace {

// ordered_json keeps the members in the order they are written, so a line reads as
// documented.
using Json = nlohmann::ordered_json;

std::string Utf8(const std::u16string& text) { return ToUtf8(text); }

const char* CheckName(CheckState state) {
    switch (state) {
        case CheckState::None:
            return "none";
        case CheckState::Valid:
            return "valid";
        case CheckState::Invalid:
            return "invalid";
    }
    return "none";
}

// Sub-pixel positions to a hundredth of a pixel: more digits only carry the scan's noise.
double Rounded(double value) { return std::round(value * 100) / 100; }

Json VariantJson(const VariantReading& reading) {
    Json out;  // null for a reading of no variant and no error
    if (reading.variant != Variant::None) {
        out["name"] = std::string(VariantName(reading.variant));
        out["meaning"] = Utf8(reading.meaning);
        Json fields = Json::object();
        for (const auto& [name, value] : reading.fields) fields[name] = Utf8(value);
        out["fields"] = std::move(fields);
    } else if (!reading.ok()) {
        out["name"] = nullptr;
        out["error"] = std::string(VariantErrorCode(reading.error));
        out["reason"] = Utf8(reading.reason);
    }
    return out;
}

}  // namespace

std::string JsonLineUtf8(const std::string& file, int page,
                         const std::vector<SymbolReport>& reported, const std::string& error,
                         bool withFullAscii, const std::vector<VariantReading>* variants,
                         const char* errorCode) {
    Json line;
    line["file"] = file;
    line["page"] = page > 0 ? Json(page) : Json(nullptr);
    Json symbols = Json::array();
    for (const SymbolReport& symbol : reported) {
        Json entry;
        entry["text"] = Utf8(symbol.meaning.text);
        entry["raw"] = Utf8(symbol.found.text);
        Json corners = Json::array();
        for (const PointPx& corner : symbol.found.corners)
            corners.push_back({Rounded(corner.x), Rounded(corner.y)});
        entry["corners"] = std::move(corners);
        entry["angle"] = Rounded(symbol.found.angleDeg);
        entry["lines_agreed"] = symbol.found.linesAgreed;
        entry["check"] = CheckName(symbol.meaning.check);
        if (withFullAscii) entry["full_ascii"] = symbol.meaning.fullAscii;
        if (variants) entry["variant"] = VariantJson((*variants)[symbols.size()]);
        symbols.push_back(std::move(entry));
    }
    line["symbols"] = std::move(symbols);
    if (!error.empty()) {
        line["error"] = error;
        if (errorCode) line["error_code"] = errorCode;
    }
    // Replace, not throw, should a file name hold bytes that are not UTF-8.
    std::string text = line.dump(-1, ' ', false, Json::error_handler_t::replace);
    text += '\n';
    return text;
}

}  // namespace tarvelon
