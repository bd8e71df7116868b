#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "picture/picture_decoder.h"

namespace tarvelon {

/// A regular file's bytes mapped into memory, read only; unmapped with the last owner.
class MappedBytes {
  public:
    MappedBytes(const void* at, std::size_t size) : m_at(at), m_size(size) {}
    ~MappedBytes();
    MappedBytes(const MappedBytes&) = delete;
    MappedBytes& operator=(const MappedBytes&) = delete;
    std::span<const std::uint8_t> Bytes() const {
        return {static_cast<const std::uint8_t*>(m_at), m_size};
    }

  private:
    const void* m_at;
    std::size_t m_size;
};

/// A regular file left open after its first bytes were read, so that the rest is read from
/// the same open file; closed with the last owner.
class OpenFile {
  public:
    OpenFile(int fd, std::size_t size) : m_fd(fd), m_size(size) {}
    ~OpenFile();
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int Descriptor() const { return m_fd; }
    /// The size fstat gave when the file was opened.
    std::size_t Size() const { return m_size; }

  private:
    int m_fd;
    std::size_t m_size;
};

/// A picture file's bytes as one open and one fstat found them.
struct PictureFile {
    /// The file's bytes: the whole file, or its first bytes when whole is false.
    std::vector<std::uint8_t> bytes;
    /// A large regular file's bytes, mapped, in bytes' place (whole is true).
    std::shared_ptr<const MappedBytes> mapped;
    std::span<const std::uint8_t> Data() const {
        return mapped ? mapped->Bytes() : std::span<const std::uint8_t>(bytes);
    }
    bool whole = false;
    /// The file, still open, when only its first bytes were read and it was asked to stay
    /// open: ReadRestOfPictureFile reads the rest from it.
    std::shared_ptr<OpenFile> rest;
    /// A regular file (the others are read as a stream: a pipe, a FIFO, a device).
    bool regular = false;
    /// Missing, IsDirectory, Unreadable (detail: the system's words) or TooLarge (detail:
    /// the limit) when the file cannot be read; None otherwise, an empty file too.
    PictureError error = PictureError::None;
    std::string detail;
    bool ok() const { return error == PictureError::None; }
};

/// Grows the process's table of descriptors to hold descriptors up to count, once, before
/// many files are held open: grown later, while other threads of the process run, the table
/// waits for the kernel's read-copy-update grace period each time it doubles (milliseconds
/// each), and so does the thread whose open needed the room.
void ReserveDescriptors(std::size_t count);

/// Reads the file at path with one open and one fstat, never waiting for a writer: a FIFO
/// with no writer reads as nothing, and one with a writer is read to its end as a pipe is. A
/// regular file of more than headBytes and more than wholeUpTo bytes gives only its first
/// headBytes (whole false); everything else is read whole, up to kMaxPictureFileBytes; a
/// regular file of more than mapAbove bytes is mapped instead of read.
/// With keepOpen, a file of which only the first bytes were read stays open in rest.
PictureFile ReadPictureFile(const std::string& path, std::size_t wholeUpTo = SIZE_MAX,
                            std::size_t headBytes = SIZE_MAX, std::size_t mapAbove = SIZE_MAX,
                            bool keepOpen = false);

/// The whole of a file whose first bytes ReadPictureFile read with keepOpen, from the file it
/// kept open (no second open: the same file, even if its name now leads elsewhere), mapped
/// when larger than mapAbove; as far as the size fstat saw, or as far as the file goes now.
/// A file given whole, or failed, or not kept open, comes back as it was.
PictureFile ReadRestOfPictureFile(PictureFile file, std::size_t mapAbove = SIZE_MAX);

/// "more than N MB": why a file over kMaxPictureFileBytes is too large.
std::string FileLimitDetail();

}  // namespace tarvelon
