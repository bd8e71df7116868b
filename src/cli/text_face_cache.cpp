/*
 * Writes and reads one record file per scale, and gives up a record at the first difference found.
 * KeepFace serialises the magic line, scale, maker, environment, stamped paths and an optional
 * encoded face, then appends a checksum. LoadKeptRecord takes the same fields back in the same
 * order, so the two must change together. Both use FontEnvironment and StampOf, the writer to
 * store the present state and the reader to compare it with the stored one. No state stays in
 * memory between calls.
 */
#include "cli/text_face_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "cli/atomic_write.h"
#include "render/byte_codec.h"

extern char** environ;

namespace tarvelon {
namespace {

// First field of a record. LoadKeptRecord refuses any other text, so changing it drops the records
// written before.
constexpr std::string_view kMagic = "tarvelon text face 2\n";
// Far above any real record (five scales of 43 glyphs in four phases).
constexpr off_t kMaxRecordBytes = 16 << 20;

// One file's identity: what changes when it is replaced, rewritten or renamed over.
struct Stamp {
    bool exists = false;
    std::int64_t device = 0, inode = 0, size = 0, mode = 0;
    std::int64_t modified = 0, changed = 0;  // nanoseconds

    bool operator==(const Stamp&) const = default;
};

// When stat fails, the stamp keeps its defaults. Two such stamps are equal, so a path that was
// missing when the face was kept still matches while it is missing, and stops matching once it
// appears. stat follows symbolic links, so it is the target that is stamped.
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

// Must read the values in the order WriteStamp lists them. On false, the stamp may be partly
// filled.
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

std::string RecordPath(const std::string& folder, int scale) {
    return folder + "/text-face-" + std::to_string(scale);
}

bool ReadOwnRecord(const std::string& path, std::vector<std::uint8_t>* bytes) {
    // O_NOFOLLOW refuses a symbolic link as the record itself. The checks below go through this
    // descriptor, so the file examined is the file read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    // Only the user's own record, which no one else may have written.
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
              (info.st_mode & (S_IWGRP | S_IWOTH)) == 0 && info.st_size <= kMaxRecordBytes;
    if (ok) {
        // The size is already capped at kMaxRecordBytes here, which bounds the allocation.
        bytes->resize(std::size_t(info.st_size));
        std::size_t done = 0;
        while (ok && done < bytes->size()) {
            const ssize_t n = ::read(fd, bytes->data() + done, bytes->size() - done);
            if (n < 0 && errno == EINTR) continue;
            // A read of 0 before the expected size means the file shrank after fstat, and fails
            // like an error. An empty file never enters the loop and returns true with no bytes;
            // the caller's length check refuses it.
            ok = n > 0;
            if (ok) done += std::size_t(n);
        }
    }
    ::close(fd);
    return ok;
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
        // Without "=" find gives npos and the whole entry is the name. "LC_ALL=C" gives "LC_ALL",
        // which the prefix "LC_" matches; names in kNames must match in full.
        const std::string_view name = variable.substr(0, variable.find('='));
        if (name == "QT_QPA_PLATFORM") continue;
        const bool steers =
            std::any_of(std::begin(kPrefixes), std::end(kPrefixes),
                        [&](std::string_view prefix) { return name.starts_with(prefix); }) ||
            std::find(std::begin(kNames), std::end(kNames), name) != std::end(kNames);
        if (steers) found.emplace_back(variable);
    }
    // Sorting makes the list independent of the order in environ, so LoadKeptRecord can compare it
    // entry by entry.
    std::sort(found.begin(), found.end());
    return found;
}

// The checksum comes first, then the fields from cheap to costly: path stamps, which need a stat
// each, and decoding come last.
std::optional<KeptRecord> LoadKeptRecord(int scale) {
    const std::string folder = CacheFolder();
    if (folder.empty()) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    // Four bytes are the checksum trailer, so anything shorter would make the body length below
    // wrap around. A record of 100 bytes has a body of 96.
    if (!ReadOwnRecord(RecordPath(folder, scale), &bytes) || bytes.size() < 4) return std::nullopt;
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
        !in.String(&record.maker))
        return std::nullopt;
    if (!in.Int32(&count) || count < 0) return std::nullopt;
    const std::vector<std::string> environment = FontEnvironment();
    // Equal counts catch a variable added or removed; the loop then catches a changed value.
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
    // Bytes left after the stamps are the face. None left means KeepFace was given a null face:
    // the record still stands, with face empty.
    if (!in.AtEnd()) {
        record.face = DecodeTextFace(in.Rest());
        if (!record.face) return std::nullopt;
    }
    return record;
}

// nullopt covers both no standing record and a standing record that holds no face; LoadKeptRecord
// tells them apart.
std::optional<TextFace> LoadKeptFace(int scale) {
    std::optional<KeptRecord> record = LoadKeptRecord(scale);
    if (!record) return std::nullopt;
    return std::move(record->face);
}

bool FacesCanBeKept() {
    const std::string folder = CacheFolder();
    if (folder.empty()) return false;
    // Only the last two levels are made: for "/a/.cache/tarvelon", first "/a/.cache", then the
    // folder itself. The first result is ignored because the parent usually exists; if it is still
    // missing, the second mkdir fails.
    const std::string parent = folder.substr(0, folder.rfind('/'));
    ::mkdir(parent.c_str(), 0700);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
    return ::access(folder.c_str(), W_OK) == 0;
}

bool KeepFace(int scale, const TextFace* face, const FaceProvenance& provenance) {
    if (!FacesCanBeKept()) return false;
    const std::string folder = CacheFolder();
    ByteWriter out;
    out.String(kMagic);
    out.Int32(scale);
    out.String(provenance.maker);
    const std::vector<std::string> environment = FontEnvironment();
    out.Int32(std::int32_t(environment.size()));
    for (const std::string& variable : environment) out.String(variable);
    // Sorted and without duplicates, so a path named twice is stamped and later checked only once.
    std::vector<std::string> paths = provenance.paths;
    std::sort(paths.begin(), paths.end());
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    out.Int32(std::int32_t(paths.size()));
    for (const std::string& path : paths) {
        out.String(path);
        WriteStamp(out, StampOf(path));
    }
    // A null face writes nothing here, which LoadKeptRecord recognises by reaching the end of the
    // body.
    if (face) out.Bytes(EncodeTextFace(*face));
    std::vector<std::uint8_t> bytes = out.Take();
    ByteWriter trailer;
    // Taken over all the bytes so far, so it must come after the last field and before the trailer
    // is appended.
    trailer.Int32(std::int32_t(Checksum(bytes)));
    const std::vector<std::uint8_t> checksum = trailer.Take();
    bytes.insert(bytes.end(), checksum.begin(), checksum.end());
    const std::string path = RecordPath(folder, scale);
    // An empty result from WriteFileAtomically counts as success.
    if (!WriteFileAtomically(
             path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
             false)
             .empty())
        return false;
    // Mode 0644 leaves out the group and other write bits, with which ReadOwnRecord would refuse
    // the record.
    return ::chmod(path.c_str(), 0644) == 0;
}

}  // namespace tarvelon
