// The human-readable line drawn from a captured face against the command line's own drawing
// on Qt: the same PNG bytes for every scale a face is captured at, over many lines.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <random>

#include "faces/face_capture.h"
#include "files/bars_png.h"
#include "canvas/symbol_file.h"
#include "faces/kept_faces.h"
#include "support/run_program.h"
#include "symbology/code39.h"

namespace tarvelon {
namespace {

std::u16string DataCharacters() { return std::u16string(Code39DataChars); }

// Lines with and without the check character's "_C" after them, and "_C" alone at the
// top-left, narrow and wide spaces in turn.
TEST(TextFace, DrawsLinesAsTheCommandLineOnQtDoes) {
    const std::u16string characters = DataCharacters();
    std::mt19937 random(39);
    std::vector<std::u16string> lines;
    // Every pair of characters side by side, once each way.
    for (const char16_t first : characters) {
        std::u16string line;
        for (const char16_t second : characters) line += {first, second};
        lines.push_back(line);
    }
    for (int i = 0; i < 250; ++i) {
        std::u16string line(std::uniform_int_distribution<std::size_t>(1, 30)(random), u'0');
        for (char16_t& c : line)
            c = characters[std::uniform_int_distribution<std::size_t>(
                0, characters.size() - 1)(random)];
        lines.push_back(line);
    }
    for (int scale = 1; scale <= 5; ++scale) {
        SCOPED_TRACE("scale " + std::to_string(scale));
        const std::optional<TextFace> face = CaptureTextFace(scale, PrintedCharacters());
        ASSERT_TRUE(face);
        int mismatches = 0;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const BarOptions options{int(i % 2), i % 5 == 4 ? 0 : 1, int(i / 2 % 2)};
            SymbolEncoder encoder(options, scale, SymbolFormat::Png);
            const EncodedSymbol own = encoder.Encode(lines[i]);
            ASSERT_TRUE(own.ok());
            const auto plain = EncodeTextPng(lines[i], options, scale, AsciiUpperCase, *face);
            ASSERT_TRUE(plain);
            if (own.bytes != QByteArray(reinterpret_cast<const char*>(plain->data()),
                                        qsizetype(plain->size())) &&
                ++mismatches <= 3)
                ADD_FAILURE() << "line " << i << " differs";
        }
        EXPECT_EQ(mismatches, 0);
    }
}

TEST(TextFace, NoCaptureWhereQtFillsOutlines) {
    // The default 12-pixel font is 72 pixels at scale 6: Qt fills such glyphs as outlines,
    // which no glyph images reproduce.
    EXPECT_FALSE(CaptureTextFace(6, DataCharacters()));
    EXPECT_FALSE(CaptureTextFace(20, DataCharacters()));
}

TEST(TextFace, DataOutsideTheFaceIsNotDrawn) {
    const std::optional<TextFace> face = CaptureTextFace(1, u"ABC");
    ASSERT_TRUE(face);
    const BarOptions line{1, 1, 0}, check{1, 1, 1};
    EXPECT_TRUE(EncodeTextPng(u"CAB", line, 1, AsciiUpperCase, *face));
    EXPECT_FALSE(EncodeTextPng(u"CAD", line, 1, AsciiUpperCase, *face));
    EXPECT_FALSE(EncodeTextPng(u"", line, 1, AsciiUpperCase, *face));
    EXPECT_FALSE(EncodeTextPng(u"CAB", check, 1, AsciiUpperCase, *face));  // no "_"
}

// A batch prints the line (and the check character) from the kept face on plain pixels, and
// from Qt where none can be kept: the same files and messages either way, refused lines
// included.
TEST(TextFace, BatchWritesTheSameFilesWithAKeptFace) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::mt19937 random(43);
    const std::string characters = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%abcxyz";
    QByteArray list = "A#B\n\xC4\xB1\n\n";  // refused, a dotless i Qt upper-cases to I, empty
    for (int i = 0; i < 120; ++i) {
        const std::size_t n = std::uniform_int_distribution<std::size_t>(1, 20)(random);
        for (std::size_t k = 0; k < n; ++k)
            list += characters[std::uniform_int_distribution<std::size_t>(
                0, characters.size() - 1)(random)];
        list += '\n';
    }
    QFile file(dir.filePath(QStringLiteral("list.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(list);
    file.close();
    for (const char* scale : {"1", "3"}) {
        SCOPED_TRACE(std::string("scale ") + scale);
        std::map<QString, QByteArray> files[2];
        QByteArray errors[2];
        for (int kept = 0; kept < 2; ++kept) {
            const QString out = dir.filePath(QStringLiteral("out%1-%2").arg(kept).arg(scale));
            ASSERT_TRUE(QDir().mkpath(out));
            testing::RunOptions options;
            // A cache folder that cannot be made keeps no face.
            options.environment = {kept ? QStringLiteral("XDG_CACHE_HOME=") +
                                              dir.filePath(QStringLiteral("cache"))
                                        : QStringLiteral("XDG_CACHE_HOME=/proc/no-cache")};
            QStringList args{QStringLiteral("draw"),
                             QStringLiteral("--scale"),
                             QString::fromLatin1(scale),
                             QStringLiteral("--batch"),
                             QStringLiteral("list.txt"),
                             QStringLiteral("-o"),
                             out};
            // At scale 3 the check character's pen falls between 1/64 pixels.
            if (scale == std::string_view("3")) args << QStringLiteral("--check");
            const testing::ProgramResult result =
                testing::RunProgram(QStringLiteral(TARVELON_CLI_BINARY), dir.path(), args, options);
            EXPECT_EQ(result.status, 1);  // the refused line
            errors[kept] = result.errBytes;
            for (const QString& name : QDir(out).entryList(QDir::Files)) {
                QFile drawn(out + u'/' + name);
                EXPECT_TRUE(drawn.open(QIODevice::ReadOnly));
                files[kept][name] = drawn.readAll();
            }
        }
        EXPECT_TRUE(
            QFile::exists(dir.filePath(QStringLiteral("cache/tarvelon/text-face-")) + scale));
        EXPECT_EQ(files[0].size(), 122u);  // the random lines, the dotless i and the index
        EXPECT_TRUE(files[0] == files[1]);
        EXPECT_EQ(errors[0].toStdString(), errors[1].toStdString());
    }
}

}  // namespace
}  // namespace tarvelon
