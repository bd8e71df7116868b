#include "cli/quick_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "cli/plain_output.h"
#include "cli/symbol_lines.h"
#include "picture/picture_decoder.h"

namespace tarvelon {
namespace {

// The whole of a regular, non-empty file within the picture size limit; empty otherwise.
std::vector<std::uint8_t> ReadPictureFile(const char* path) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    std::vector<std::uint8_t> data;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 &&
        info.st_size <= kMaxPictureFileBytes) {
        data.resize(std::size_t(info.st_size));
        std::size_t done = 0;
        while (done < data.size()) {
            const ssize_t got = ::read(fd, data.data() + done, data.size() - done);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            done += std::size_t(got);
        }
        if (done != data.size()) data.clear();
    }
    ::close(fd);
    return data;
}

}  // namespace

std::optional<int> QuickRead(int argc, char** argv) {
    // Only "read FILE": any option, standard input ("-") or more files take the full path.
    if (argc != 3 || std::strcmp(argv[1], "read") != 0 || argv[2][0] == '-') return std::nullopt;
    // The file is named in messages as the full command line names it; a name that is not
    // UTF-8 is left to its conversion.
    const std::optional<std::u16string> name = FromUtf8(argv[2]);
    if (!name) return std::nullopt;
    const std::vector<std::uint8_t> data = ReadPictureFile(argv[2]);
    if (data.empty() || FormatOf(data) == PictureFormat::Other) return std::nullopt;
    const DecodedPicture picture = DecodePicture(data);
    if (!picture.ok()) return std::nullopt;

    const PixelRows rows =
        RgbRows(picture.pixels.get(), picture.widthPx, picture.heightPx, picture.widthPx);
    const PictureSymbols read = InterpretOutcome(ReadPicture(rows, false), false, false);
    int status = kExitOk;
    if (!read.error.empty()) {
        PrintErrorU16(*name + u": " + read.error);
        status = kExitSomeFailed;
    }
    PrintSymbols(read.symbols, {});
    return FinishStandardOutput(status);
}

}  // namespace tarvelon
