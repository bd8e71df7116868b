// The command line called in-process with any arguments, as tarvelon takes them (its quick
// read and draw first, then the full command line), in a directory of its own with a
// picture (a.png), a batch list (list.txt) and an output directory (out). No argument may
// hold "/", so that nothing is read or written outside that directory.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QImage>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "canvas/qimage_canvas.h"
#include "cli/command_line.h"
#include "cli/quick_draw.h"
#include "cli/quick_read.h"
#include "render/draw_barcode.h"

namespace {

constexpr std::size_t kMaxArgs = 12;
const char* const kFixtures[] = {"a.png", "list.txt", "out"};

bool IsFixture(const char* name) {
    for (const char* fixture : kFixtures)
        if (std::strcmp(name, fixture) == 0) return true;
    return false;
}

// Removes every file but the fixtures, in the directory and in out/.
void Tidy(const std::string& dir) {
    DIR* entries = ::opendir(dir.c_str());
    if (!entries) return;
    while (const dirent* entry = ::readdir(entries)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        if (dir == "." && IsFixture(entry->d_name)) continue;
        ::unlink((dir + '/' + entry->d_name).c_str());
    }
    ::closedir(entries);
}

char g_dir[] = "/tmp/tarvelon-fuzz-cli-XXXXXX";

void RemoveDirectory() {
    Tidy("out");
    Tidy(".");
    ::rmdir("out");
    for (const char* fixture : kFixtures) ::unlink(fixture);
    if (::chdir("/") == 0) ::rmdir(g_dir);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (!::mkdtemp(g_dir) || ::chdir(g_dir) != 0) std::abort();
    std::atexit(RemoveDirectory);
    tarvelon::QImageCanvas canvas;
    tarvelon::DrawBarcode(canvas, u"A1", tarvelon::BarOptions{1, 0, 0});
    if (!canvas.Image().save(QStringLiteral("a.png"))) std::abort();
    if (FILE* list = std::fopen("list.txt", "w")) {
        std::fputs("A1\nb2\n\nC*3\n", list);
        std::fclose(list);
    }
    if (::mkdir("out", 0755) != 0) std::abort();
    // Standard input is empty.
    const int null = ::open("/dev/null", O_RDONLY);
    if (null < 0 || ::dup2(null, 0) < 0) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Arguments are separated by NUL bytes.
    std::vector<std::string> args{"tarvelon"};
    std::string current;
    for (std::size_t i = 0; i <= size; ++i) {
        if (i == size || data[i] == 0) {
            args.push_back(current);
            current.clear();
            if (args.size() > kMaxArgs) break;
        } else if (data[i] == '/') {
            return 0;
        } else {
            current += char(data[i]);
        }
    }
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const int argc = int(args.size());
    if (!tarvelon::QuickRead(argc, argv.data()) && !tarvelon::QuickDraw(argc, argv.data(), {}))
        (void)tarvelon::RunCommandLine(argc, argv.data());
    Tidy(".");
    Tidy("out");
    return 0;
}
