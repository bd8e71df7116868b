#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

// The files of a batch in one directory, without Qt: what each line's file is called, the
// index that says which file holds which data, and the files an earlier batch left there.
// Names are plain file names (no directory), UTF-8 bytes as the system takes them.
namespace tarvelon {

/// How a batch names its files: by line number (00001.png), or after their data.
enum class BatchNaming { Numbers, Data };

/// The index a batch writes beside its files.
inline constexpr std::string_view kBatchIndexName = "index.tsv";

/// The stem of a file named after data (UTF-8): letters, digits, "-", "+" and "." are kept,
/// every other character (a "/", a space, "%", "$", anything not ASCII) becomes "_"; a
/// leading or trailing "." too. Safe on every common file system: a name Windows reserves
/// (CON, NUL, COM1, ...) gets a "_" after it, and a long stem is cut at kMaxDataStemBytes.
std::string DataFileStem(std::string_view data);
inline constexpr std::size_t kMaxDataStemBytes = 100;

/// Gives the lines of one batch their file names, in line order: by number, or after the
/// data, with "-2", "-3", ... for a name taken before (compared without case, as some file
/// systems do).
class BatchNamer {
  public:
    /// extension without the dot ("png").
    BatchNamer(BatchNaming naming, std::string extension);

    /// The name of line number's file (1-based); call once per line, in line order.
    std::string NameFor(std::int64_t number, std::string_view data);

  private:
    BatchNaming m_naming;
    std::string m_extension;
    std::unordered_set<std::string> m_taken;  ///< lower case
};

/// What became of one line, as the index says it.
enum class BatchStatus { Written, Refused, NotWritten };

/// The index file's text, built line by line: a header, then "line, file, data, status"
/// separated by tabs, one row per line of the list. In the data a tab, a line end, a
/// backslash and every other control character are escaped (\t, \n, \r, \\, \xHH), so that
/// a row stays one line; a refused line has no file. Of the earlier batch's files
/// (EarlierBatchFiles) it keeps note of those written again, not of every file written, so
/// that a batch holds no more than its index's text.
class BatchIndex {
  public:
    explicit BatchIndex(std::vector<std::string> earlier = {});
    void Add(std::int64_t line, std::string_view file, std::string_view data, BatchStatus status);
    const std::string& Text() const { return m_text; }
    /// Whether any row says written.
    bool AnyWritten() const { return m_anyWritten; }
    /// The earlier batch's files that no row says written, but its index: what --replace
    /// removes once the batch is whole.
    std::vector<std::string> NotWrittenAgain() const;

  private:
    std::string m_text;
    bool m_anyWritten = false;
    std::vector<std::string> m_earlier;  ///< sorted
    std::vector<bool> m_writtenAgain;    ///< for each of m_earlier
};

/// The files in dir that an earlier batch wrote, sorted: its index, the files its index
/// names, and files named as a batch numbers them (five or more digits and a format's
/// extension). Empty when there are none or dir cannot be read.
std::vector<std::string> EarlierBatchFiles(const std::string& dir);

/// Removes the named files from dir. Returns an empty string on success, else the first
/// failure's reason with the file's name.
std::string RemoveEarlierBatch(const std::string& dir, const std::vector<std::string>& files);

}  // namespace tarvelon
