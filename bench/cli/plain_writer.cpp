// The floor for a batch's file writing: the same files written by one thread in the plainest
// way, open, write, close, and one syncfs at the end. No temporary names, no drawing.
//
// Usage: plain_writer PACK DIR
//   PACK holds the files one after another, each as its name's length and its contents'
//   length (4 bytes each, little-endian), the name, the contents; DIR must exist.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::uint32_t ReadU32(const char* at) {
    std::uint32_t value;
    std::memcpy(&value, at, 4);
    return value;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: plain_writer PACK DIR\n", stderr);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<char> pack((std::istreambuf_iterator<char>(in)), {});
    const std::string dir = argv[2];
    for (std::size_t at = 0; at + 8 <= pack.size();) {
        const std::uint32_t nameLength = ReadU32(pack.data() + at);
        const std::uint32_t size = ReadU32(pack.data() + at + 4);
        at += 8;
        const std::string path = dir + '/' + std::string(pack.data() + at, nameLength);
        at += nameLength;
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0 || ::write(fd, pack.data() + at, size) != ssize_t(size) || ::close(fd) != 0) {
            std::perror(path.c_str());
            return 1;
        }
        at += size;
    }
    const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0 || ::syncfs(dirFd) != 0) {
        std::perror(dir.c_str());
        return 1;
    }
    ::close(dirFd);
    return 0;
}
