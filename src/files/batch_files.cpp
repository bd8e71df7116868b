/*
 * Names the files of a batch, builds the text of its index, and finds and removes what an earlier
 * batch left in the directory. EarlierBatchFiles reads back the rows that BatchIndex::Add lays
 * out, so the order of the columns must stay the same in both. Its result, handed to a BatchIndex,
 * is the list in which Add ticks off the files written again. NotWrittenAgain gives the rest in
 * the form RemoveEarlierBatch takes, and is complete only after the last Add. The index text is
 * only built in memory here, not written to disk.
 */
#include "files/batch_files.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "files/file_format.h"

namespace tarvelon {
namespace {

// Windows refuses these as file names whatever extension follows them.
constexpr std::array<std::string_view, 22> kReservedNames = {
    "con",  "prn",  "aux",  "nul",  "com1", "com2", "com3", "com4", "com5", "com6", "com7",
    "com8", "com9", "lpt1", "lpt2", "lpt3", "lpt4", "lpt5", "lpt6", "lpt7", "lpt8", "lpt9"};

char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

std::string LowerCase(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = Lower(c);
    return lower;
}

bool Kept(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '+' || c == '.';
}

// A name a batch numbers its files by: five or more digits, a dot and a format's extension.
bool NumberedName(std::string_view name) {
    // The first dot counts, and all after it must be the extension: "00012.png" passes, while
    // "00012.old.png" fails because "old.png" names no format.
    const std::size_t dot = name.find('.');
    if (dot == std::string_view::npos || dot < 5) return false;
    if (!std::all_of(name.begin(), name.begin() + std::ptrdiff_t(dot),
                     [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    return FileFormatNamed(name.substr(dot + 1)).has_value();
}

// A name the index may name and a batch may remove: one plain file name of the directory,
// of a format a batch writes (an index edited by hand names no one's notes.txt).
bool PlainName(std::string_view name) {
    return !name.empty() && name.find('/') == std::string_view::npos && name[0] != '.' &&
           name != kBatchIndexName && FileFormatOfPath(name).has_value();
}

void AppendEscaped(std::string* out, std::string_view data) {
    for (const char c : data) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\') {
            *out += "\\\\";
        } else if (c == '\t') {
            *out += "\\t";
        } else if (c == '\n') {
            *out += "\\n";
        } else if (c == '\r') {
            *out += "\\r";
        } else if (byte < 0x20 || byte == 0x7f) {
            // Room for four characters and the terminating zero: byte 0x1B becomes \x1B.
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02X", byte);
            *out += escape;
        } else {
            *out += c;
        }
    }
}

const char* StatusWord(BatchStatus status) {
    switch (status) {
        case BatchStatus::Written:
            return "written";
        case BatchStatus::Refused:
            return "refused";
        case BatchStatus::NotWritten:
            break;
    }
    return "not written";
}

}  // namespace

std::string DataFileStem(std::string_view data) {
    std::string stem;
    // Each pass adds one byte to the stem, so the limit cuts it exactly. A sequence broken off at
    // the end of data may carry i past the size, which ends the loop as well.
    for (std::size_t i = 0; i < data.size() && stem.size() < kMaxDataStemBytes;) {
        const auto byte = static_cast<unsigned char>(data[i]);
        // A character beyond ASCII is one "_" for all of its bytes.
        std::size_t length = 1;
        // The lead byte tells the length: "é" (0xC3 0xA9) is skipped as two bytes and gives one
        // "_". A continuation byte without its lead counts as a character of its own.
        if (byte >= 0xF0)
            length = 4;
        else if (byte >= 0xE0)
            length = 3;
        else if (byte >= 0xC0)
            length = 2;
        stem += byte < 0x80 && Kept(data[i]) ? data[i] : '_';
        i += length;
    }
    if (stem.empty()) stem = "_";
    // PlainName rejects a name with a leading dot, so such a file would not be found again through
    // the index.
    if (stem.front() == '.') stem.front() = '_';
    if (stem.back() == '.') stem.back() = '_';
    // Only the part before the first dot is compared, and the "_" goes in right after it: "CON.A"
    // becomes "CON_.A". Lowering keeps the length, so lower.size() is also that position in stem.
    const std::string lower = LowerCase(stem.substr(0, stem.find('.')));
    if (std::find(kReservedNames.begin(), kReservedNames.end(), lower) != kReservedNames.end())
        stem.insert(lower.size(), "_");
    return stem;
}

BatchNamer::BatchNamer(BatchNaming naming, std::string extension)
    : m_naming(naming), m_extension(std::move(extension)) {}

std::string BatchNamer::NameFor(std::int64_t number, std::string_view data) {
    if (m_naming == BatchNaming::Numbers) {
        char digits[24];
        // Five digits are the least, not the most: 7 gives "00007" and 123456 stays whole.
        // NumberedName relies on this minimum.
        std::snprintf(digits, sizeof digits, "%05lld", static_cast<long long>(number));
        return digits + ("." + m_extension);
    }
    const std::string stem = DataFileStem(data);
    std::string name = stem + "." + m_extension;
    // The insertion both tests a name and claims it, suffixed names too. "a/b" and "a b" both have
    // the stem "a_b", so the second becomes "a_b-2.png"; a later line whose data is "a_b-2" then
    // gets "a_b-2-2.png".
    for (int repeat = 2; !m_taken.insert(LowerCase(name)).second; ++repeat)
        name = stem + "-" + std::to_string(repeat) + "." + m_extension;
    return name;
}

BatchIndex::BatchIndex(std::vector<std::string> earlier)
    : m_text("line\tfile\tdata\tstatus\n"), m_earlier(std::move(earlier)) {
    // Add searches this list by halves, and m_writtenAgain goes by position in it, so the order
    // must not change afterwards.
    std::sort(m_earlier.begin(), m_earlier.end());
    m_writtenAgain.assign(m_earlier.size(), false);
}

void BatchIndex::Add(std::int64_t line, std::string_view file, std::string_view data,
                     BatchStatus status) {
    m_text += std::to_string(line);
    m_text += '\t';
    // The tab after an omitted name is still written, so the data stays in the third column.
    if (status != BatchStatus::Refused) m_text += file;
    m_text += '\t';
    AppendEscaped(&m_text, data);
    m_text += '\t';
    m_text += StatusWord(status);
    m_text += '\n';
    if (status != BatchStatus::Written) return;
    m_anyWritten = true;
    // lower_bound gives the first entry not less than file, hence the test for equality. Only that
    // one entry is marked, so the list should hold no duplicates, as EarlierBatchFiles ensures.
    const auto found = std::lower_bound(m_earlier.begin(), m_earlier.end(), file);
    if (found != m_earlier.end() && *found == file)
        m_writtenAgain[std::size_t(found - m_earlier.begin())] = true;
}

std::vector<std::string> BatchIndex::NotWrittenAgain() const {
    std::vector<std::string> files;
    for (std::size_t i = 0; i < m_earlier.size(); ++i)
        if (!m_writtenAgain[i] && m_earlier[i] != kBatchIndexName) files.push_back(m_earlier[i]);
    return files;
}

std::vector<std::string> EarlierBatchFiles(const std::string& dir) {
    std::vector<std::string> files;
    DIR* folder = ::opendir(dir.c_str());
    if (!folder) return files;
    bool hasIndex = false;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string_view name = entry->d_name;
        if (name == kBatchIndexName)
            hasIndex = true;
        else if (NumberedName(name))
            files.emplace_back(name);
    }
    ::closedir(folder);
    if (hasIndex) {
        files.emplace_back(kBatchIndexName);
        std::ifstream index(dir + "/" + std::string(kBatchIndexName));
        std::string row;
        std::getline(index, row);  // the header
        while (std::getline(index, row)) {
            const std::size_t first = row.find('\t');
            if (first == std::string::npos) continue;
            const std::size_t second = row.find('\t', first + 1);
            // Without a second tab the count is huge and substr stops at the end of the row. A
            // refused row gives an empty name, which PlainName rejects.
            const std::string name = row.substr(first + 1, second - first - 1);
            if (!PlainName(name)) continue;
            // A row may name a file that was not written or has since gone; only those still there
            // are listed.
            if (::access((dir + "/" + name).c_str(), F_OK) == 0) files.push_back(name);
        }
    }
    std::sort(files.begin(), files.end());
    // A numbered file turns up both in the directory and in the index; unique drops only
    // neighbours, so the sort comes first.
    files.erase(std::unique(files.begin(), files.end()), files.end());
    return files;
}

std::string RemoveEarlierBatch(const std::string& dir, const std::vector<std::string>& files) {
    for (const std::string& name : files) {
        // A file already gone counts as removed. Any other failure stops the loop, with the
        // earlier names already deleted and the later ones untouched.
        if (::unlink((dir + "/" + name).c_str()) != 0 && errno != ENOENT)
            return "cannot remove '" + name + "': " + std::strerror(errno);
    }
    return {};
}

}  // namespace tarvelon
