#include "picture/picture_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

namespace tarvelon {
namespace {

PictureFile Failed(PictureError error, std::string detail = {}) {
    PictureFile file;
    file.error = error;
    file.detail = std::move(detail);
    return file;
}

// Reads into bytes, after the first done of them, until the end or want bytes in all; false
// with errno on a failed read.
bool ReadUpTo(int fd, std::vector<std::uint8_t>& bytes, std::size_t want, std::size_t done = 0) {
    // A stream's length is known only at its end: it grows in steps, a regular file's is
    // read into the room its size gives.
    std::size_t room = bytes.size();
    for (;;) {
        if (done == want) break;
        if (done == room) {
            room = std::min(want, std::max<std::size_t>(room * 2, std::size_t{1} << 16));
            bytes.resize(room);
        }
        const ssize_t got = ::read(fd, bytes.data() + done, room - done);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) break;
        done += std::size_t(got);
    }
    bytes.resize(done);
    return true;
}

// The whole of a regular file of size bytes, mapped read only, or null when it cannot be.
// The decoders read it in place, and may give its pages back as they go.
std::shared_ptr<const MappedBytes> MapWhole(int fd, std::size_t size) {
    void* at = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (at == MAP_FAILED) return nullptr;
    ::madvise(at, size, MADV_SEQUENTIAL);
    return std::make_shared<const MappedBytes>(at, size);
}

}  // namespace

MappedBytes::~MappedBytes() {
    if (m_size > 0) ::munmap(const_cast<void*>(m_at), m_size);
}

OpenFile::~OpenFile() { ::close(m_fd); }

void ReserveDescriptors(std::size_t count) {
    const int highest = int(std::min<std::size_t>(count, INT_MAX));
    // A copy of any open descriptor at the highest place makes the room; closed at once.
    for (int fd = 0; fd <= 2; ++fd) {
        const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, highest);
        if (copy >= 0) {
            ::close(copy);
            return;
        }
    }
}

std::string FileLimitDetail() {
    return "more than " + std::to_string(kMaxPictureFileBytes >> 20) + " MB";
}

PictureFile ReadPictureFile(const std::string& path, std::size_t wholeUpTo, std::size_t headBytes,
                            std::size_t mapAbove, bool keepOpen) {
    // Without O_NONBLOCK, opening a FIFO waits until something opens it for writing.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        const int error = errno;
        if (path.empty() || error == ENOENT || error == ENOTDIR || error == ELOOP)
            return Failed(PictureError::Missing);
        if (error == EISDIR) return Failed(PictureError::IsDirectory);
        return Failed(PictureError::Unreadable, std::strerror(error));
    }
    struct Closer {
        int fd;
        ~Closer() {
            if (fd >= 0) ::close(fd);
        }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0) return Failed(PictureError::Unreadable, std::strerror(errno));
    if (S_ISDIR(info.st_mode)) return Failed(PictureError::IsDirectory);
    PictureFile file;
    const std::size_t limit = std::size_t(kMaxPictureFileBytes);
    if (S_ISREG(info.st_mode)) {
        file.regular = true;
        if (info.st_size > kMaxPictureFileBytes)
            return Failed(PictureError::TooLarge, FileLimitDetail());
        const std::size_t size = std::size_t(info.st_size);
        const std::size_t want = size > wholeUpTo && size > headBytes ? headBytes : size;
        if (want == size && size > mapAbove && (file.mapped = MapWhole(fd, size))) {
            file.whole = true;
            return file;
        }
        file.bytes.resize(want);
        // A file that grew since fstat is read as far as fstat saw it; one that shrank, as
        // far as it goes.
        if (!ReadUpTo(fd, file.bytes, want))
            return Failed(PictureError::Unreadable, std::strerror(errno));
        file.whole = want == size || file.bytes.size() < want;
        if (!file.whole && keepOpen) {
            file.rest = std::make_shared<OpenFile>(fd, size);
            closer.fd = -1;
        }
        return file;
    }
    // A stream: now read as any file is, waiting for its data; a FIFO with no writer ends at
    // once.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    if (!ReadUpTo(fd, file.bytes, limit + 1))
        return Failed(PictureError::Unreadable, std::strerror(errno));
    if (file.bytes.size() > limit) return Failed(PictureError::TooLarge, FileLimitDetail());
    file.whole = true;
    return file;
}

PictureFile ReadRestOfPictureFile(PictureFile file, std::size_t mapAbove) {
    if (!file.ok() || file.whole || !file.rest) return file;
    const std::shared_ptr<OpenFile> open = std::move(file.rest);
    const int fd = open->Descriptor();
    const std::size_t size = open->Size();
    if (size > mapAbove && (file.mapped = MapWhole(fd, size))) {
        file.bytes = {};
    } else {
        // The first bytes are kept; the rest follows them from where their read stopped.
        const std::size_t head = file.bytes.size();
        file.bytes.resize(std::max(size, head));
        if (!ReadUpTo(fd, file.bytes, size, head))
            return Failed(PictureError::Unreadable, std::strerror(errno));
    }
    file.whole = true;
    return file;
}

}  // namespace tarvelon
