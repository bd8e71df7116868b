#include "picture/picture_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace tarvelon {
namespace {

std::vector<std::uint8_t> Pattern(std::size_t size, std::uint8_t seed) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = std::uint8_t(seed + i * 7 + i / 251);
    return bytes;
}

void Write(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A file looked at by its first bytes and kept open is read whole from that same open file
// when its turn comes: another file renamed over its name meanwhile is not what is read, and
// one cut short meanwhile reads as far as it now goes.
TEST(PictureFile, TheRestIsReadFromTheFileFirstOpened) {
    struct Case {
        const char* name;
        std::size_t mapAbove;
        bool cutShort;
    };
    const Case cases[] = {
        {"read", SIZE_MAX, false},
        {"mapped", 100, false},
        {"cut short after the first look", SIZE_MAX, true},
    };
    const std::string dir = ::testing::TempDir() + "picture_file_test";
    std::filesystem::create_directories(dir);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir + "/picture", other = dir + "/other";
        const std::vector<std::uint8_t> first = Pattern(3000, 1), second = Pattern(5000, 2);
        Write(path, first);
        Write(other, second);

        PictureFile head = ReadPictureFile(path, 0, 1024, SIZE_MAX, true);
        ASSERT_TRUE(head.ok());
        EXPECT_FALSE(head.whole);
        EXPECT_EQ(head.bytes, std::vector<std::uint8_t>(first.begin(), first.begin() + 1024));
        ASSERT_TRUE(head.rest);
        EXPECT_FALSE(ReadPictureFile(path, 0, 1024).rest) << "kept open only when asked";

        std::vector<std::uint8_t> expected = first;
        if (c.cutShort) {
            std::filesystem::resize_file(path, 2000);
            expected.resize(2000);
        } else {
            std::filesystem::rename(other, path);
        }
        const PictureFile whole = ReadRestOfPictureFile(std::move(head), c.mapAbove);
        ASSERT_TRUE(whole.ok());
        EXPECT_TRUE(whole.whole);
        EXPECT_FALSE(whole.rest);
        EXPECT_EQ(bool(whole.mapped), c.mapAbove == 100);
        const std::vector<std::uint8_t> got(whole.Data().begin(), whole.Data().end());
        EXPECT_EQ(got, expected);
    }
    std::filesystem::remove_all(dir);
}

// A file small enough to be read whole at the first look needs nothing kept open.
TEST(PictureFile, ASmallFileIsWholeAtTheFirstLook) {
    const std::string path = ::testing::TempDir() + "picture_file_small";
    Write(path, Pattern(500, 3));
    const PictureFile file = ReadPictureFile(path, 0, 1024, SIZE_MAX, true);
    ASSERT_TRUE(file.ok());
    EXPECT_TRUE(file.whole);
    EXPECT_FALSE(file.rest);
    EXPECT_EQ(ReadRestOfPictureFile(file).bytes, Pattern(500, 3));
    std::filesystem::remove(path);
}

}  // namespace
}  // namespace tarvelon
