#include "faces/face_records.h"
#include "faces/kept_faces.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <span>
#include <string_view>

#include "render/byte_codec.h"

extern char** environ;

namespace tarvelon {
namespace {

constexpr std::string_view kMagic = "tarvelon text face 3\n";
// Far above any real record (five scales of 43 glyphs in four phases).
constexpr off_t kMaxRecordBytes = 16 << 20;
// Room a record needs on the disk, asked for before a face is captured (a record at scale 5
// is about 40 KB): a capture that could not be kept would only cost time.
constexpr off_t kRecordRoomBytes = 256 << 10;
constexpr int kNameAttempts = 100;

// Set once a face could not be kept in this process: no later draw captures one again.
std::atomic<bool> g_cannotKeep{false};

// One file's identity: what changes when it is replaced, rewritten or renamed over.
struct Stamp {
    bool exists = false;
    std::int64_t device = 0, inode = 0, size = 0, mode = 0;
    std::int64_t modified = 0, changed = 0;  // nanoseconds

    bool operator==(const Stamp&) const = default;
};

Stamp StampOf(const std::string& path) {
    struct stat info {};
    Stamp stamp;
    if (::stat(path.c_str(), &info) != 0) return stamp;
    stamp.exists = true;
    stamp.device = std::int64_t(info.st_dev);
    stamp.inode = std::int64_t(info.st_ino);
    stamp.size = std::int64_t(info.st_size);
    stamp.mode = std::int64_t(info.st_mode);
    stamp.modified = std::int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    stamp.changed = std::int64_t(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
    return stamp;
}

void WriteStamp(ByteWriter& out, const Stamp& stamp) {
    out.Int32(stamp.exists ? 1 : 0);
    for (const std::int64_t value :
         {stamp.device, stamp.inode, stamp.size, stamp.mode, stamp.modified, stamp.changed})
        out.Int64(value);
}

bool ReadStamp(ByteReader& in, Stamp* stamp) {
    std::int32_t exists = 0;
    if (!in.Int32(&exists) || (exists != 0 && exists != 1)) return false;
    stamp->exists = exists == 1;
    for (std::int64_t* value : {&stamp->device, &stamp->inode, &stamp->size, &stamp->mode,
                                &stamp->modified, &stamp->changed}) {
        if (!in.Int64(value)) return false;
    }
    return true;
}

// $XDG_CACHE_HOME/tarvelon, or ~/.cache/tarvelon; empty when neither is set absolutely.
std::string CacheFolder() {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    if (cache && cache[0] == '/') return std::string(cache) + "/tarvelon";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.cache/tarvelon";
    return {};
}

std::string RecordName(int scale) { return "text-face-" + std::to_string(scale); }

// The folder for kept faces, opened: a directory (not a symbolic link) of the user's own that
// no one else may enter, so that no one else can plant, replace or link a record in it; with
// make, made with mode 0700 where it is missing. -1 when there is none such.
int OpenFolder(bool make) {
    const std::string folder = CacheFolder();
    if (folder.empty()) return -1;
    if (make) {
        ::mkdir(folder.substr(0, folder.rfind('/')).c_str(), 0700);
        ::mkdir(folder.c_str(), 0700);
    }
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() ||
        (info.st_mode & 077) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

class Folder {
  public:
    explicit Folder(bool make) : m_fd(OpenFolder(make)) {}
    ~Folder() {
        if (m_fd >= 0) ::close(m_fd);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    int fd() const { return m_fd; }

  private:
    int m_fd;
};

bool ReadOwnRecord(int folder, const std::string& name, std::vector<std::uint8_t>* bytes) {
    // Not blocking: a FIFO or a device in a record's place is refused below, not waited on.
    const int fd =
        ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    // Only the user's own record, which no one else may have written.
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
              (info.st_mode & (S_IWGRP | S_IWOTH)) == 0 && info.st_size <= kMaxRecordBytes;
    if (ok) {
        bytes->resize(std::size_t(info.st_size));
        std::size_t done = 0;
        while (ok && done < bytes->size()) {
            const ssize_t n = ::read(fd, bytes->data() + done, bytes->size() - done);
            if (n < 0 && errno == EINTR) continue;
            ok = n > 0;
            if (ok) done += std::size_t(n);
        }
    }
    ::close(fd);
    return ok;
}

std::string TemporaryName(const std::string& name) {
    thread_local std::mt19937 random(std::random_device{}());
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".tmp-%08x", unsigned(random()));
    return '.' + name + suffix;
}

// Creates a new file of its own in folder (never through a link, never an old file) and
// gives it to write; false, leaving nothing, when either fails.
template <class Write>
bool WithNewFile(int folder, const std::string& name, std::string* temp, Write write) {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        *temp = TemporaryName(name);
        const int fd = ::openat(folder, temp->c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) return false;
        bool ok = write(fd);
        if (::close(fd) != 0) ok = false;
        if (!ok) ::unlinkat(folder, temp->c_str(), 0);
        return ok;
    }
    return false;
}

bool WriteAll(int fd, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += std::size_t(n);
    }
    return true;
}

// A record replaces the old one by a rename inside the folder: whatever had its name, a
// file, a link or anything else, is replaced itself, and nothing outside is touched.
bool WriteRecord(int folder, const std::string& name, std::span<const std::uint8_t> bytes) {
    std::string temp;
    if (!WithNewFile(folder, name, &temp, [&](int fd) {
            return ::fchmod(fd, 0644) == 0 && WriteAll(fd, bytes);
        }))
        return false;
    if (::renameat(folder, temp.c_str(), folder, name.c_str()) == 0) return true;
    ::unlinkat(folder, temp.c_str(), 0);
    return false;
}

// Whether the folder's disk takes a record: room for one asked for in a file that is gone
// again at once.
bool HasRoom(int folder) {
    std::string temp;
    if (!WithNewFile(folder, "room", &temp,
                     [](int fd) { return ::posix_fallocate(fd, 0, kRecordRoomBytes) == 0; }))
        return false;
    ::unlinkat(folder, temp.c_str(), 0);
    return true;
}

std::uint32_t Checksum(std::span<const std::uint8_t> bytes) {
    return std::uint32_t(crc32(0, bytes.data(), uInt(bytes.size())));
}

}  // namespace

std::vector<std::string> FontEnvironment() {
    // Qt's own settings, fontconfig's, the locale (which orders fontconfig's choices), where
    // configuration, fonts and caches are looked for, and the desktop, by which Qt may take
    // hinting from the desktop's settings.
    static constexpr std::string_view kPrefixes[] = {"QT_", "QML", "FONTCONFIG", "FC_", "LC_"};
    static constexpr std::string_view kNames[] = {"LANG",
                                                  "LANGUAGE",
                                                  "HOME",
                                                  "XDG_CONFIG_HOME",
                                                  "XDG_CONFIG_DIRS",
                                                  "XDG_DATA_HOME",
                                                  "XDG_DATA_DIRS",
                                                  "XDG_CACHE_HOME",
                                                  "XDG_CURRENT_DESKTOP",
                                                  "XDG_SESSION_DESKTOP",
                                                  "DESKTOP_SESSION",
                                                  "KDE_FULL_SESSION",
                                                  "GNOME_DESKTOP_SESSION_ID"};
    std::vector<std::string> found;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string_view variable = *entry;
        const std::string_view name = variable.substr(0, variable.find('='));
        if (name == "QT_QPA_PLATFORM") continue;
        const bool steers =
            std::any_of(std::begin(kPrefixes), std::end(kPrefixes),
                        [&](std::string_view prefix) { return name.starts_with(prefix); }) ||
            std::find(std::begin(kNames), std::end(kNames), name) != std::end(kNames);
        if (steers) found.emplace_back(variable);
    }
    std::sort(found.begin(), found.end());
    return found;
}

std::optional<KeptRecord> LoadKeptRecord(int scale) {
    const Folder folder(false);
    if (folder.fd() < 0) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    if (!ReadOwnRecord(folder.fd(), RecordName(scale), &bytes) || bytes.size() < 4)
        return std::nullopt;
    // A record cut short or changed by a byte is not a record.
    const std::span<const std::uint8_t> body(bytes.data(), bytes.size() - 4);
    ByteReader trailer(std::span<const std::uint8_t>(bytes).subspan(body.size()));
    std::int32_t checksum = 0;
    if (!trailer.Int32(&checksum) || std::uint32_t(checksum) != Checksum(body)) return std::nullopt;
    ByteReader in(body);
    std::string magic;
    std::int32_t keptScale = 0, count = 0;
    KeptRecord record;
    if (!in.String(&magic) || magic != kMagic || !in.Int32(&keptScale) || keptScale != scale ||
        !in.String(&record.maker) || !in.String(&record.build))
        return std::nullopt;
    if (!in.Int32(&count) || count < 0) return std::nullopt;
    const std::vector<std::string> environment = FontEnvironment();
    if (std::size_t(count) != environment.size()) return std::nullopt;
    for (const std::string& variable : environment) {
        std::string kept;
        if (!in.String(&kept) || kept != variable) return std::nullopt;
    }
    if (!in.Int32(&count) || count < 0) return std::nullopt;
    for (std::int32_t i = 0; i < count; ++i) {
        std::string path;
        Stamp kept;
        if (!in.String(&path) || !ReadStamp(in, &kept) || !(StampOf(path) == kept))
            return std::nullopt;
    }
    if (!in.AtEnd()) {
        record.face = DecodeTextFace(in.Rest());
        if (!record.face) return std::nullopt;
    }
    return record;
}

std::optional<TextFace> LoadTextFace(int scale, std::string_view build) {
    if (build.empty()) return std::nullopt;
    std::optional<KeptRecord> record = LoadKeptRecord(scale);
    if (!record || record->build != build) return std::nullopt;
    return std::move(record->face);
}

bool FacesCanBeKept() {
    if (g_cannotKeep) return false;
    const Folder folder(true);
    if (folder.fd() < 0 || !HasRoom(folder.fd())) g_cannotKeep = true;
    return !g_cannotKeep;
}

bool KeepFace(int scale, const TextFace* face, const FaceProvenance& provenance) {
    if (g_cannotKeep) return false;
    const Folder folder(true);
    if (folder.fd() < 0) {
        g_cannotKeep = true;
        return false;
    }
    ByteWriter out;
    out.String(kMagic);
    out.Int32(scale);
    out.String(provenance.maker);
    out.String(provenance.build);
    const std::vector<std::string> environment = FontEnvironment();
    out.Int32(std::int32_t(environment.size()));
    for (const std::string& variable : environment) out.String(variable);
    std::vector<std::string> paths = provenance.paths;
    std::sort(paths.begin(), paths.end());
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    out.Int32(std::int32_t(paths.size()));
    for (const std::string& path : paths) {
        out.String(path);
        WriteStamp(out, StampOf(path));
    }
    if (face) out.Bytes(EncodeTextFace(*face));
    std::vector<std::uint8_t> bytes = out.Take();
    ByteWriter trailer;
    trailer.Int32(std::int32_t(Checksum(bytes)));
    const std::vector<std::uint8_t> checksum = trailer.Take();
    bytes.insert(bytes.end(), checksum.begin(), checksum.end());
    if (!WriteRecord(folder.fd(), RecordName(scale), bytes)) {
        g_cannotKeep = true;
        return false;
    }
    return true;
}

}  // namespace tarvelon
