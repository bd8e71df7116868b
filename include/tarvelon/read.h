#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tarvelon/error.h"
#include "tarvelon/export.h"
#include "tarvelon/pixels.h"
#include "tarvelon/variant.h"

namespace tarvelon {

/// How a picture is read.
struct ReadOptions {
    bool all = false;        ///< every symbol, top to bottom; otherwise the first found
    bool check = false;      ///< the last character is the modulo-43 check character
    bool fullAscii = false;  ///< decode Code 39 Full ASCII ("+A" is "a")
    /// Of a file of pages, only these (1-based, in any order); empty: every page. A picture
    /// file is page 1.
    std::vector<int> pages;
    int dpi = 300;    ///< PDF pages are rendered at this resolution, 72 to 1200
    int threads = 0;  ///< for several pages or files at once; 0: every usable core
    /// What each symbol's raw characters mean as an application standard: None (the
    /// default) does not ask; Auto reports the standard each validates as, if any; a named
    /// variant (or Hibc) reports whether each validates as it, and symbols that do not no
    /// longer count. Not with check or fullAscii (InvalidOption): the standard has its rules.
    Variant variant = Variant::None;
    /// Opens an encrypted PDF (either of its two passwords, UTF-8). Without it such a PDF is
    /// Encrypted, with a wrong one WrongPassword; files that need none ignore it. It is
    /// handed to the PDF renderer over a pipe, never on a command line, and no message or
    /// log holds it. At most 4096 bytes (InvalidOption).
    std::string password;
};

/// A point in picture pixels; (0, 0) is the top-left corner of the top-left pixel.
struct Point {
    double x = 0;
    double y = 0;
};

/// One named part of a symbol's meaning as a variant, such as {"labeler", "A123"}.
struct VariantField {
    /// "number", "pzn", "labeler", "product", "unit", "secondary", "data" or "check"
    std::string name;
    std::string value;  ///< UTF-8
};

/// One Code 39 symbol found in a picture.
struct Symbol {
    /// The data (UTF-8): without its check character when that is valid, Full ASCII decoded
    /// when asked and possible; the raw characters when the check character is wrong.
    std::string text;
    std::string raw;  ///< the symbol characters between start and stop, as read
    /// The corners of the bars in reading order: start-top, stop-top, stop-bottom,
    /// start-bottom.
    std::array<Point, 4> corners{};
    double angleDeg = 0;  ///< direction of reading, clockwise from left-to-right, 0 to 360
    int linesAgreed = 0;  ///< how many scan lines read the same characters
    CheckState check = CheckState::None;
    bool fullAscii = false;  ///< text was decoded from Full ASCII
    int page = 0;            ///< 1-based page of the file; 0 for a picture passed in memory
    /// The application standard raw validates as, under ReadOptions::variant; None when no
    /// variant was asked for or it validates as none.
    Variant variant = Variant::None;
    /// What raw means as that variant (UTF-8): the Code 32 number "A931028462", the PZN's
    /// digits, the HIBC data after its flag without the check, the LOGMARS data, the VIN.
    std::string meaning;
    /// The meaning's named parts in order: {"number"} for Code 32, {"pzn"} for PZN and PZN7,
    /// {"labeler", "product", "unit"} and maybe {"secondary"} for HIBC LIC, {"data"} for HIBC
    /// PAS and LOGMARS, {"check"}: "valid" or "unchecked" for a VIN.
    std::vector<VariantField> fields;
    /// Under a named variant, why raw does not validate as it (VariantWrongCheck,
    /// VariantWrongLength, VariantBadCharacter, VariantOutOfRange, NotVariant); None when it
    /// does, and always under None and Auto.
    ErrorKind variantError = ErrorKind::None;
    std::string variantReason;  ///< the fault in English, naming it; empty with no error
};

/// What reading a picture or a file came to.
struct ReadResult {
    /// Every symbol found, valid or not (see Symbol::check), top to bottom, page by page.
    std::vector<Symbol> symbols;
    /// None when at least one symbol counts (its check character is not wrong and, under a
    /// named variant, it validates as that); otherwise why not: the reader's finding, the
    /// first symbol's variantError, or why the file could not be read at all.
    ErrorKind error = ErrorKind::None;
    std::string message;  ///< the error's text, with the detail a decoder gave; UTF-8
    bool ok() const { return error == ErrorKind::None; }
};

/// Reads a luminance picture: pure black drawings by the exact search, anything else by the
/// scan reader. InvalidPicture for a view without pixels or with a size or stride that
/// cannot be. Safe to call from many threads at once.
TARVELON_API ReadResult Read(const LumaView& picture, const ReadOptions& options = {});

/// The same for grey, RGB or RGBA samples, read as the command line reads the same pixels
/// from a file.
TARVELON_API ReadResult Read(const ImageView& picture, const ReadOptions& options = {});

/// Reads a picture or document file from memory (every format ReadFile takes, every page of
/// a TIFF or PDF), as `tarvelon read` reads it.
TARVELON_API ReadResult ReadBytes(std::span<const std::uint8_t> file,
                                  const ReadOptions& options = {});

/// Reads the picture file at path (a system path, bytes as given), as `tarvelon read` reads
/// it. Files it cannot read give NoSuchFile, IsDirectory, Unreadable, EmptyFile,
/// NotAPicture, Truncated or TooLarge; documents UnreadableDocument, and an encrypted PDF
/// Encrypted or WrongPassword (see ReadOptions::password).
TARVELON_API ReadResult ReadFile(const std::string& path, const ReadOptions& options = {});

/// ReadFile of every path, options.threads files at a time, a document's pages across the
/// threads its file may use (all of them for one file); the results in the paths' order.
TARVELON_API std::vector<ReadResult> ReadFiles(const std::vector<std::string>& paths,
                                               const ReadOptions& options = {});

}  // namespace tarvelon
