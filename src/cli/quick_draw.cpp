#include "cli/quick_draw.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "files/bars_png.h"
#include "cli/plain_output.h"
#include "faces/kept_faces.h"
#include "symbology/symbol_text.h"

namespace tarvelon {
namespace {

// As draw's --scale takes it.
constexpr int kMinScale = 1;
constexpr int kMaxScale = 20;

struct DrawRequest {
    bool noText = false;
    bool check = false;
    bool fullAscii = false;
    int printOptimize = 1;
    int scale = 1;
    const char* output = nullptr;
    const char* data = nullptr;
};

// A --scale value in plain digits from 1 to 20; anything else (a sign, blanks, another
// number) is the full command line's to take or refuse.
bool ParseScale(std::string_view text, int* scale) {
    if (text.empty() || text.size() > 9 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    int value = 0;
    for (const char c : text) value = value * 10 + (c - '0');
    if (value < kMinScale || value > kMaxScale) return false;
    *scale = value;
    return true;
}

// The arguments after "draw", read as draw's own argument reader reads them (options in any
// order before "--", a value as the next argument or after "=" of a long option), as far as
// they are the options answered here; false for anything else.
bool ParseDraw(int argc, char** argv, DrawRequest* request) {
    bool afterDashes = false;
    for (int i = 2; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (!afterDashes && arg == "--") {
            afterDashes = true;
            continue;
        }
        if (afterDashes || arg == "-" || !arg.starts_with('-')) {
            if (request->data) return false;  // more than one DATA
            request->data = argv[i];
            continue;
        }
        std::string_view name = arg;
        const char* inlineValue = nullptr;
        if (arg.starts_with("--")) {
            if (const std::size_t eq = arg.find('='); eq != std::string_view::npos) {
                name = arg.substr(0, eq);
                inlineValue = argv[i] + eq + 1;
            }
        } else if (arg.size() > 2 && arg.starts_with("-o")) {  // -oFILE, -o=FILE
            name = "-o";
            inlineValue = argv[i] + (arg[2] == '=' ? 3 : 2);
        }
        const auto value = [&]() -> const char* {
            if (inlineValue) return inlineValue;
            return i + 1 < argc ? argv[++i] : nullptr;
        };
        if (name == "--no-text" || name == "--check" || name == "--no-print-optimize" ||
            name == "--full-ascii") {
            if (inlineValue) return false;
            if (name == "--no-text") request->noText = true;
            if (name == "--check") request->check = true;
            if (name == "--no-print-optimize") request->printOptimize = 0;
            if (name == "--full-ascii") request->fullAscii = true;
        } else if (name == "--scale") {
            const char* scale = value();
            if (!scale || !ParseScale(scale, &request->scale)) return false;
        } else if (name == "-o" || name == "--output") {
            request->output = value();
            if (!request->output || !*request->output) return false;
        } else {
            return false;
        }
    }
    return request->output && request->data && *request->data;
}

bool IsDirectory(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Whether output names a PNG file in a directory that exists, as the full command line
// checks it before drawing. It names the directory lexically, with ".." taking away the
// component before it, where the system follows a symbolic link first: such a path is left
// to it.
bool WritablePngName(std::string_view output) {
    if (output.size() < 4) return false;
    std::string extension(output.substr(output.size() - 4));
    for (char& c : extension) c = char(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    if (extension != ".png") return false;
    bool named = false;  // a component other than ".." seen
    for (std::size_t at = 0; at <= output.size();) {
        const std::size_t end = std::min(output.find('/', at), output.size());
        const std::string_view component = output.substr(at, end - at);
        if (component == "..") {
            if (named) return false;
        } else if (!component.empty() && component != ".") {
            named = true;
        }
        at = end + 1;
    }
    const std::string path(output);
    if (IsDirectory(path)) return false;
    const std::size_t slash = path.rfind('/');
    return IsDirectory(slash == std::string::npos ? std::string(".")
                       : slash == 0               ? std::string("/")
                                                  : path.substr(0, slash));
}

}  // namespace

std::optional<int> QuickDraw(int argc, char** argv, std::string_view faceBuild) {
    if (argc < 3 || std::strcmp(argv[1], "draw") != 0) return std::nullopt;
    DrawRequest request;
    if (!ParseDraw(argc, argv, &request)) return std::nullopt;
    // The full command line takes arguments as UTF-8. Upper case beyond ASCII is its own,
    // and Full ASCII refuses it, so data is ASCII here.
    const std::optional<std::u16string> output = FromUtf8(request.output);
    const std::string_view data = request.data;
    if (!output ||
        !std::all_of(data.begin(), data.end(), [](char c) { return (unsigned char)c < 0x80; }))
        return std::nullopt;
    const bool toStdout = *output == u"-";
    if (!toStdout && !WritablePngName(request.output)) return std::nullopt;

    std::u16string symbol(data.begin(), data.end());
    if (request.fullAscii) symbol = EncodeFullAscii(symbol).symbol;
    std::optional<std::vector<std::uint8_t>> png;
    const BarOptions options{request.printOptimize, request.noText ? 0 : 1, request.check ? 1 : 0};
    if (!options.HumanReadable && !options.CheckChar) {
        png = EncodeBarsPng(symbol, request.printOptimize, request.scale, AsciiUpperCase);
    } else if (const std::optional<TextFace> face = LoadTextFace(request.scale, faceBuild)) {
        png = EncodeTextPng(symbol, options, request.scale, AsciiUpperCase, *face);
    }
    if (!png) return std::nullopt;
    const std::string_view bytes(reinterpret_cast<const char*>(png->data()), png->size());
    if (toStdout) return WriteStandardOutput(bytes);
    return WriteOutputFile(*output, request.output, bytes);
}

}  // namespace tarvelon
