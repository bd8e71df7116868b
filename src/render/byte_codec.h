/*
 * Turns values into a flat byte sequence and back, with both directions meeting in one pair of
 * helpers that fix the byte order. The bytes hold no type tags or field names, so a reader must
 * ask for the same kinds of values in the order they were written. Writing appends to one buffer
 * until it is taken; reading moves one offset through borrowed bytes.
 */
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelon {

/// Little-endian integers and length-prefixed strings into a growing buffer.
class ByteWriter {
  public:
    void Int32(std::int32_t value) { Put(std::uint64_t(std::uint32_t(value)), 4); }
    void Int64(std::int64_t value) { Put(std::uint64_t(value), 8); }
    void String(std::string_view text) {
        Int32(std::int32_t(text.size()));
        m_bytes.insert(m_bytes.end(), text.begin(), text.end());
    }
    // Writes no length: the reader has to know the count, or take the remainder with Rest.
    void Bytes(std::span<const std::uint8_t> bytes) {
        m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
    }
    // Moves the buffer out, so call it last.
    std::vector<std::uint8_t> Take() { return std::move(m_bytes); }

  private:
    // Lowest byte first: Int32(258) is stored as 2, 1, 0, 0.
    void Put(std::uint64_t value, int size) {
        for (int i = 0; i < size; ++i) m_bytes.push_back(std::uint8_t(value >> (8 * i)));
    }
    std::vector<std::uint8_t> m_bytes;
};

/// Reads what ByteWriter writes; every read fails, changing nothing, past the end.
class ByteReader {
  public:
    explicit ByteReader(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}
    bool Int32(std::int32_t* value) {
        std::uint64_t u = 0;
        if (!Get(4, &u)) return false;
        *value = std::int32_t(std::uint32_t(u));
        return true;
    }
    bool Int64(std::int64_t* value) {
        std::uint64_t u = 0;
        if (!Get(8, &u)) return false;
        *value = std::int64_t(u);
        return true;
    }
    bool String(std::string* text) {
        std::int32_t size = 0;
        if (!Int32(&size) || size < 0 || Left() < std::size_t(size)) return false;
        text->assign(reinterpret_cast<const char*>(m_bytes.data()) + m_at, std::size_t(size));
        m_at += std::size_t(size);
        return true;
    }
    bool Bytes(std::size_t count, std::vector<std::uint8_t>* out) {
        if (Left() < count) return false;
        out->assign(m_bytes.begin() + std::ptrdiff_t(m_at),
                    m_bytes.begin() + std::ptrdiff_t(m_at + count));
        m_at += count;
        return true;
    }
    /// The bytes not read yet.
    std::span<const std::uint8_t> Rest() const { return m_bytes.subspan(m_at); }
    bool AtEnd() const { return m_at == m_bytes.size(); }

  private:
    // Cannot wrap below zero, because m_at advances only after a check against this count.
    std::size_t Left() const { return m_bytes.size() - m_at; }
    bool Get(int size, std::uint64_t* value) {
        if (Left() < std::size_t(size)) return false;
        std::uint64_t u = 0;
        for (int i = 0; i < size; ++i)
            u |= std::uint64_t(m_bytes[m_at + std::size_t(i)]) << (8 * i);
        m_at += std::size_t(size);
        *value = u;
        return true;
    }
    // Not owned: the bytes must outlive the reader and the span that Rest returns.
    std::span<const std::uint8_t> m_bytes;
    std::size_t m_at = 0;
};

}  // namespace tarvelon
