#include "faces/kept_faces.h"

#include <elf.h>
#include <fontconfig/fontconfig.h>
#include <limits.h>
#include <link.h>
#include <stdlib.h>

#include <QByteArray>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "faces/face_capture.h"
#include "files/bars_png.h"
#include "canvas/symbol_file.h"
#include "faces/face_records.h"
#include "symbology/code39.h"

namespace tarvelon {
namespace {

// Symbols whose lines put every character beside many others and at many pen phases.
std::vector<std::u16string> CheckData(const std::u16string& characters) {
    std::u16string reversed(characters.rbegin(), characters.rend());
    std::u16string doubled;
    for (const char16_t c : characters) doubled += {c, c};
    std::u16string strided;
    for (std::size_t step : {7u, 11u, 19u})
        for (std::size_t i = 0; i < characters.size(); ++i)
            strided += characters[(i * step) % characters.size()];
    return {characters, reversed, doubled, strided};
}

bool DrawsAs(const TextFace& face, int scale, std::u16string_view data, const BarOptions& options) {
    SymbolEncoder encoder(options, scale, SymbolFormat::Png);
    const EncodedSymbol own = encoder.Encode(data);
    const std::optional<std::vector<std::uint8_t>> plain =
        EncodeTextPng(data, options, scale, AsciiUpperCase, face);
    return own.ok() && plain &&
           own.bytes ==
               QByteArray(reinterpret_cast<const char*>(plain->data()), qsizetype(plain->size()));
}

bool DrawsAsCommandLine(const TextFace& face, int scale) {
    // The line's pen starts on a whole pixel whatever the spaces' widths, so one setting of
    // them checks the text.
    const std::u16string characters(Code39DataChars);
    for (const std::u16string& data : CheckData(characters)) {
        if (!DrawsAs(face, scale, data, BarOptions{1, 1, 0})) return false;
    }
    // Every check character's "_C": after a line of one character, each ending at its own
    // fraction of a pixel, and alone at the top-left.
    for (const char16_t c : characters) {
        const std::u16string data(1, c);
        if (!DrawsAs(face, scale, data, BarOptions{1, 1, 1}) ||
            !DrawsAs(face, scale, data, BarOptions{1, 0, 1}))
            return false;
    }
    return true;
}

// This program's GNU build ID in hex, from its note in memory; empty without one.
std::string OwnBuildId() {
    std::string id;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
            auto* id = static_cast<std::string*>(data);
            for (int i = 0; i < info->dlpi_phnum && id->empty(); ++i) {
                const ElfW(Phdr)& header = info->dlpi_phdr[i];
                if (header.p_type != PT_NOTE) continue;
                const auto* at = reinterpret_cast<const unsigned char*>(info->dlpi_addr +
                                                                        header.p_vaddr);
                const unsigned char* end = at + header.p_memsz;
                while (at + sizeof(ElfW(Nhdr)) <= end) {
                    const auto* note = reinterpret_cast<const ElfW(Nhdr)*>(at);
                    const unsigned char* name = at + sizeof(ElfW(Nhdr));
                    const unsigned char* desc = name + ((note->n_namesz + 3) & ~3u);
                    if (desc + note->n_descsz > end) break;
                    if (note->n_type == NT_GNU_BUILD_ID && note->n_namesz == 4 &&
                        std::memcmp(name, "GNU", 4) == 0) {
                        static constexpr char kHex[] = "0123456789abcdef";
                        for (std::uint32_t k = 0; k < note->n_descsz; ++k) {
                            *id += kHex[desc[k] >> 4];
                            *id += kHex[desc[k] & 15];
                        }
                        break;
                    }
                    at = desc + ((note->n_descsz + 3) & ~3u);
                }
            }
            return 1;  // the program itself comes first
        },
        &id);
    return id;
}

std::string RealPath(const char* path) {
    char resolved[PATH_MAX];
    return ::realpath(path, resolved) ? std::string(resolved) : std::string(path);
}

void AddStrings(FcStrList* list, std::vector<std::string>* paths) {
    if (!list) return;
    while (FcChar8* entry = FcStrListNext(list))
        paths->emplace_back(reinterpret_cast<char*>(entry));
    FcStrListDone(list);
}

// Everything that chose the font and drew its glyphs: this program, every library loaded
// (Qt, its platform plugin, FreeType, HarfBuzz, fontconfig), fontconfig's configuration
// files and the folders that hold them, its font and cache folders, and the user's own
// configuration and font places, whether they exist or not.
FaceProvenance Provenance(const std::string& self) {
    FaceProvenance provenance;
    provenance.maker = self;
    provenance.build = OwnBuildId();
    std::vector<std::string>& paths = provenance.paths;
    paths.push_back(provenance.maker);
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
            if (info->dlpi_name && info->dlpi_name[0] == '/')
                static_cast<std::vector<std::string>*>(data)->push_back(info->dlpi_name);
            return 0;
        },
        &paths);
    FcConfig* config = FcConfigGetCurrent();
    std::vector<std::string> configFiles;
    AddStrings(FcConfigGetConfigFiles(config), &configFiles);
    for (const std::string& file : configFiles) {
        paths.push_back(file);
        if (const std::size_t slash = file.rfind('/'); slash != std::string::npos && slash > 0)
            paths.push_back(file.substr(0, slash));
    }
    AddStrings(FcConfigGetFontDirs(config), &paths);
    AddStrings(FcConfigGetCacheDirs(config), &paths);
    if (const char* file = std::getenv("FONTCONFIG_FILE")) paths.push_back(file);
    const char* home = std::getenv("HOME");
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    const std::string homeDir = home && home[0] == '/' ? home : "";
    const std::string configDir = configHome && configHome[0] == '/' ? std::string(configHome)
                                  : homeDir.empty()                  ? std::string()
                                                                     : homeDir + "/.config";
    const std::string dataDir = dataHome && dataHome[0] == '/' ? std::string(dataHome)
                                : homeDir.empty()              ? std::string()
                                                               : homeDir + "/.local/share";
    if (!configDir.empty()) {
        for (const char* place : {"/fontconfig", "/fontconfig/fonts.conf", "/fontconfig/conf.d"})
            paths.push_back(configDir + place);
    }
    if (!dataDir.empty()) paths.push_back(dataDir + "/fonts");
    if (!homeDir.empty()) {
        for (const char* place : {"/.fonts", "/.fonts.conf", "/.fonts.conf.d"})
            paths.push_back(homeDir + place);
    }
    return provenance;
}

}  // namespace

std::u16string PrintedCharacters() { return std::u16string(Code39DataChars) + u'_'; }

std::optional<TextFace> KeepTextFace(int scale) {
    const std::string self = RealPath("/proc/self/exe");
    std::optional<KeptRecord> kept = LoadKeptRecord(scale);
    // Another build or version may capture more: it keeps its own record.
    if (kept && kept->maker == self && kept->build == OwnBuildId()) return std::move(kept->face);
    // Capturing is costly (docs/speed.md): not for a face that could not be kept
    // (the line is then Qt's alone). A record another program kept is used only when it is
    // of this very build.
    if (!FacesCanBeKept())
        return kept && kept->build == OwnBuildId() ? std::move(kept->face) : std::nullopt;
    // A capture that does not draw as the command line does is kept as none, so that the
    // next draws do not capture again until something it depends on changes.
    std::optional<TextFace> face = CaptureTextFace(scale, PrintedCharacters());
    if (face && !DrawsAsCommandLine(*face, scale)) face.reset();
    KeepFace(scale, face ? &*face : nullptr, Provenance(self));
    return face;
}

}  // namespace tarvelon
