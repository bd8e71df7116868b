/*
 * Labels drawn by the library are handed back to it as pixel views, bytes or files, and the text,
 * page number, check state or error kind that comes out is compared with what was drawn. Tests on
 * views in memory need no set-up, while those on files share a fixture whose folder exists only
 * for the length of one test. Some of the file tests build their PDFs by running qpdf through the
 * shell, so that tool must be installed, and take other documents from the folder
 * TARVELON_DOCUMENT_REGRESSIONS names. The page memory budget belongs to the whole process, so its
 * test depends on what ran there before.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "api/api_support.h"
#include "picture/pdf_protocol.h"
#include "tarvelon/tarvelon.h"

namespace tarvelon {
namespace {

// The checks are EXPECTs, so a failed drawing is reported but still returned, and a caller that
// indexes into it must guard itself. The size check holds the drawing to one sample per pixel with
// no row padding, whatever the format; the view tests index pixels on that basis.
Drawing DrawnOk(std::string_view data, const DrawOptions& options = {}) {
    Drawing drawing = Draw(data, options);
    EXPECT_TRUE(drawing.ok()) << drawing.message;
    EXPECT_EQ(drawing.pixels.size(), std::size_t(drawing.widthPx) * std::size_t(drawing.heightPx));
    return drawing;
}

// Keeps the order and any duplicates, so comparing two of these lists also compares how many
// symbols were found and in what sequence. A result without symbols gives an empty list.
std::vector<std::string> Texts(const ReadResult& result) {
    std::vector<std::string> texts;
    for (const Symbol& symbol : result.symbols) texts.push_back(symbol.text);
    return texts;
}

TEST(LibraryDraw, EveryGeometryReadsBack) {
    struct Case {
        const char* name;
        DrawOptions options;
    };
    DrawOptions print;
    print.geometry = DrawGeometry::Print;
    print.dpi = 200;
    DrawOptions bare;
    bare.humanReadable = false;
    bare.printOptimize = false;
    DrawOptions scaled;
    scaled.scale = 3;
    scaled.checkChar = true;
    for (const Case& row : {Case{"canvas", {}}, Case{"canvas bars only", bare},
                            Case{"canvas scale 3 with check", scaled}, Case{"print", print}}) {
        SCOPED_TRACE(row.name);
        const Drawing drawing = DrawnOk("CODE-39", row.options);
        const ReadResult read = Read(drawing.View());
        ASSERT_TRUE(read.ok()) << read.message;
        // "CODE-39" has seven characters, so substr(7) is whatever the read found after them: the
        // check character is taken from the read instead of being worked out here. Without
        // checkChar the raw text must be exactly what was drawn.
        const std::string raw =
            row.options.checkChar ? "CODE-39" + read.symbols.at(0).raw.substr(7) : "CODE-39";
        EXPECT_EQ(read.symbols.at(0).raw, raw);
        // A view in memory belongs to no document, so its page is 0; pages of files count from 1.
        EXPECT_EQ(read.symbols.at(0).page, 0);
    }
}

// The same pixels as grey, RGB and RGBA (opaque), with padded rows and a view that walks every
// other pixel of a wider buffer, read alike.
TEST(LibraryRead, ViewsOfTheSamePixelsReadAlike) {
    const Drawing drawing = DrawnOk("A1B2", DrawOptions{.scale = 2});
    const ReadResult expected = Read(drawing.View());
    // The [0] accesses below rely on an ok result holding at least one symbol; a picture without
    // one gives NoSymbol instead.
    ASSERT_TRUE(expected.ok());
    const int w = drawing.widthPx, h = drawing.heightPx;
    for (const int channels : {1, 3, 4}) {
        SCOPED_TRACE(channels);
        // Every pixel stored twice (the second copy black), rows padded by 7 bytes.
        const std::ptrdiff_t rowBytes = std::ptrdiff_t(w) * 2 * channels + 7;
        // The zero fill makes the second copies and the row padding black, so a reader that
        // ignored the pixel stride or the row stride would meet black where the label is white.
        std::vector<std::uint8_t> buffer(std::size_t(rowBytes) * std::size_t(h), 0);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // With w = 100 and 3 channels a row takes 100 * 2 * 3 + 7 = 607 bytes, and pixel x
                // starts 6 * x bytes into it; the three bytes after each pixel stay black.
                std::uint8_t* p = buffer.data() + y * rowBytes + x * 2 * channels;
                for (int c = 0; c < channels; ++c) p[c] = drawing.pixels[std::size_t(y) * w + x];
                // The loop above has also put the grey level into the fourth byte, which would
                // make black bars transparent; this overwrites it to keep every pixel opaque.
                if (channels == 4) p[3] = 255;
            }
        }
        const ImageView view{buffer.data(), w, h, channels, rowBytes, 2 * channels};
        const ReadResult read = Read(view);
        ASSERT_TRUE(read.ok()) << read.message;
        EXPECT_EQ(Texts(read), Texts(expected));
        // Corners are in pixels of the view, not of the buffer, so the doubled storage must not
        // double x.
        EXPECT_EQ(read.symbols[0].corners[0].x, expected.symbols[0].corners[0].x);
        // Upside down through a negative row stride: read at 180 degrees.
        const ImageView flipped{
            buffer.data() + (h - 1) * rowBytes, w, h, channels, -rowBytes, 2 * channels};
        // Only the texts are compared, because the corners of a turned symbol lie elsewhere. The
        // view starts at the last row and steps back by rowBytes, so its row h - 1 is the first
        // row of the buffer.
        const ReadResult upsideDown = Read(flipped);
        EXPECT_EQ(Texts(upsideDown), Texts(expected));
    }
}

TEST(LibraryRead, CheckCharacterAndFullAscii) {
    DrawOptions withCheck;
    withCheck.checkChar = true;
    ReadOptions check;
    check.check = true;
    // The temporary Drawing lives until the end of this statement, so the view into it stays valid
    // while Read runs. Don't split the view off into a variable without keeping the Drawing too.
    const ReadResult valid = Read(DrawnOk("TARVELON", withCheck).View(), check);
    ASSERT_TRUE(valid.ok());
    EXPECT_EQ(valid.symbols[0].text, "TARVELON");
    EXPECT_EQ(valid.symbols[0].check, CheckState::Valid);

    // "TARVELON" ends in N, which is not the check character of "TARVELO".
    const ReadResult wrong = Read(DrawnOk("TARVELON").View(), check);
    // A failed check still returns the symbol, marked Invalid, so a caller can show what was read
    // along with the error.
    EXPECT_EQ(wrong.error, ErrorKind::CheckCharacterWrong);
    EXPECT_EQ(wrong.message, "错误: 条码校验");
    ASSERT_EQ(wrong.symbols.size(), 1u);
    EXPECT_EQ(wrong.symbols[0].check, CheckState::Invalid);

    DrawOptions fullAscii;
    fullAscii.fullAscii = true;
    ReadOptions decode;
    decode.fullAscii = true;
    const ReadResult text = Read(DrawnOk("Hi!", fullAscii).View(), decode);
    ASSERT_TRUE(text.ok());
    EXPECT_EQ(text.symbols[0].text, "Hi!");
    EXPECT_EQ(text.symbols[0].raw, "H+I/A");
    EXPECT_TRUE(text.symbols[0].fullAscii);
}

// The process id in the folder's name keeps test processes that run at the same time from writing
// over or removing each other's files.
class LibraryFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        m_dir = std::filesystem::temp_directory_path() /
                ("tarvelon-api-test-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }
    // Returns the path even when writing failed, so it can be used inside a case list; the failure
    // shows up as an EXPECT of its own.
    std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        const std::string path = (m_dir / name).string();
        EXPECT_EQ(WriteFile(path, bytes), ErrorKind::None);
        return path;
    }
    // A one-page PDF of a label of data, in print geometry.
    std::string WritePdfLabel(const std::string& name, std::string_view data) {
        DrawOptions pdf;
        pdf.geometry = DrawGeometry::Print;
        pdf.format = DrawFormat::Pdf;
        pdf.moduleMm = 0.4;
        return Write(name, DrawnOk(data, pdf).bytes);
    }
    std::filesystem::path m_dir;
};

TEST_F(LibraryFiles, BadInputGivesItsKind) {
    DrawOptions png;
    png.format = DrawFormat::Png;
    const Drawing drawing = DrawnOk("PNG-FILE", png);
    // A PNG's signature and header chunk take 33 bytes, so 60 bytes are enough to be recognised as
    // a PNG but not to hold the picture. That is what separates Truncated from NotAPicture.
    std::vector<std::uint8_t> cut(drawing.bytes.begin(), drawing.bytes.begin() + 60);
    const std::vector<std::uint8_t> text = {'h', 'e', 'l', 'l', 'o'};
    struct Case {
        const char* name;
        std::string path;
        ErrorKind kind;
    };
    // The whole list is built before the first pass, so all the files are on disk by then.
    for (const Case& row : {
             Case{"no such file", (m_dir / "missing.png").string(), ErrorKind::NoSuchFile},
             Case{"a folder", m_dir.string(), ErrorKind::IsDirectory},
             Case{"empty", Write("empty.png", {}), ErrorKind::EmptyFile},
             Case{"text", Write("text.png", text), ErrorKind::NotAPicture},
             Case{"cut short", Write("cut.png", cut), ErrorKind::Truncated},
         }) {
        SCOPED_TRACE(row.name);
        const ReadResult read = ReadFile(row.path);
        EXPECT_EQ(read.error, row.kind) << ErrorName(read.error);
        // Only the start is compared, because a message may go on with details after the general
        // text of its kind.
        EXPECT_EQ(read.message.substr(0, ErrorText(row.kind).size()), ErrorText(row.kind));
        EXPECT_TRUE(read.symbols.empty());
    }
    // A document that cannot be opened says why in its reader's words.
    const std::string pdf = "%PDF-1.4\n1 0 obj << >> endobj\n";
    const ReadResult cutPdf =
        ReadFile(Write("cut.pdf", std::vector<std::uint8_t>(pdf.begin(), pdf.end())));
    EXPECT_EQ(cutPdf.error, ErrorKind::UnreadableDocument);
    EXPECT_NE(cutPdf.message.find("PDF"), std::string::npos) << cutPdf.message;
    // A PDF that needs a password is a cause of its own.
    const std::string locked = (m_dir / "locked.pdf").string();
    // TARVELON_DOCUMENT_REGRESSIONS must be a string literal, as it is joined to its neighbours at
    // compile time. The single quotes keep paths with spaces as one argument to the shell.
    const std::string encrypt = "qpdf --encrypt user owner 256 -- '" TARVELON_DOCUMENT_REGRESSIONS
                                "/unembedded-font.pdf' '" + locked + "'";
    ASSERT_EQ(std::system(encrypt.c_str()), 0) << encrypt;
    const ReadResult lockedPdf = ReadFile(locked);
    EXPECT_EQ(lockedPdf.error, ErrorKind::Encrypted) << ErrorName(lockedPdf.error);
    EXPECT_STREQ(ErrorCode(lockedPdf.error), "encrypted");
    // Used to go wrong: a page over its rendering budget was reported as a picture too large.
    const ReadResult nested = ReadFile(TARVELON_DOCUMENT_REGRESSIONS "/nested-300000.pdf");
    EXPECT_EQ(nested.error, ErrorKind::PageTooComplex) << ErrorName(nested.error);
    EXPECT_EQ(nested.message.substr(0, ErrorText(ErrorKind::PageTooComplex).size()),
              ErrorText(ErrorKind::PageTooComplex));

    const std::string good = Write("good.png", drawing.bytes);
    EXPECT_EQ(Texts(ReadFile(good)), std::vector<std::string>{"PNG-FILE"});
    EXPECT_EQ(ReadFile(good).symbols[0].page, 1);
    ReadOptions page2;
    // A picture file counts as a document of one page, so asking for page 2 fails as it would for
    // a short PDF.
    page2.pages = {2};
    EXPECT_EQ(ReadFile(good, page2).error, ErrorKind::NoSuchPage);
    ReadOptions badDpi;
    badDpi.dpi = 10;
    EXPECT_EQ(ReadFile(good, badDpi).error, ErrorKind::InvalidOption);

    // Results come back in the order of the paths, one for each even when a path is repeated, and
    // a file that fails does not stop those after it.
    const std::vector<ReadResult> many = ReadFiles({good, (m_dir / "missing.png").string(), good});
    ASSERT_EQ(many.size(), 3u);
    EXPECT_TRUE(many[0].ok());
    EXPECT_EQ(many[1].error, ErrorKind::NoSuchFile);
    EXPECT_EQ(Texts(many[2]), std::vector<std::string>{"PNG-FILE"});

    std::string reason;
    EXPECT_EQ(WriteFile((m_dir / "no-folder" / "x.png").string(), drawing.bytes, &reason),
              ErrorKind::WriteFailed);
    EXPECT_FALSE(reason.empty());
}

// An encrypted PDF opens with either of its passwords, through every way of reading a file;
// without one it is Encrypted, with a wrong one WrongPassword, and no message holds the
// password given.
TEST_F(LibraryFiles, EncryptedPdfReadsWithItsPasswordOnly) {
    const std::string plain = WritePdfLabel("plain.pdf", "LOCKED-2");
    const std::string locked = (m_dir / "locked.pdf").string();
    const std::string encrypt =
        "qpdf --encrypt user-pw owner-pw 256 -- '" + plain + "' '" + locked + "'";
    ASSERT_EQ(std::system(encrypt.c_str()), 0) << encrypt;
    std::ifstream in(locked, std::ios::binary);
    const std::vector<std::uint8_t> lockedBytes{std::istreambuf_iterator<char>(in), {}};

    struct Case {
        const char* name;
        std::string path;
        std::string password;
        ErrorKind kind;
    };
    for (const Case& row : {
             Case{"no password", locked, "", ErrorKind::Encrypted},
             Case{"user password", locked, "user-pw", ErrorKind::None},
             Case{"owner password", locked, "owner-pw", ErrorKind::None},
             Case{"wrong password", locked, "guess-pw", ErrorKind::WrongPassword},
             Case{"a password for a PDF without one", plain, "any-pw", ErrorKind::None},
             Case{"a password too long", locked, std::string(5000, 'p'), ErrorKind::InvalidOption},
         }) {
        SCOPED_TRACE(row.name);
        ReadOptions options;
        options.password = row.password;
        std::vector<ReadResult> reads = {ReadFile(row.path, options)};
        // The locked file is thus read four times, by ReadFile, by ReadBytes and twice by
        // ReadFiles; the plain one three times, without ReadBytes.
        if (row.path == locked) reads.push_back(ReadBytes(lockedBytes, options));
        for (ReadResult& read : ReadFiles({row.path, row.path}, options))
            reads.push_back(std::move(read));
        for (const ReadResult& read : reads) {
            EXPECT_EQ(read.error, row.kind) << ErrorName(read.error) << ": " << read.message;
            if (row.kind == ErrorKind::None) {
                EXPECT_EQ(Texts(read), std::vector<std::string>{"LOCKED-2"});
            } else {
                EXPECT_TRUE(read.symbols.empty());
                // The short passwords all end in -pw and the long one is nothing but p, so these
                // two searches catch any of them quoted whole in a message.
                EXPECT_EQ(read.message.find("-pw"), std::string::npos) << read.message;
                EXPECT_EQ(read.message.find("ppp"), std::string::npos) << read.message;
            }
        }
    }
    EXPECT_STREQ(ErrorCode(ErrorKind::WrongPassword), "wrong-password");
    EXPECT_EQ(ErrorText(ErrorKind::WrongPassword, "en"), "encrypted PDF: the password is wrong");
}

// Files read at once through the library, on its threads or the caller's, share one budget
// of memory for their pages: pages that take the renderer all the memory a page may have
// (graphics states saved 300,000 deep, four pages a file) are counted at that while they
// render, no more of them at once than the budget holds, and all of it is given back. Pages
// that need no more read among them, every one. (The library used to hold no budget for its
// pages: about 24 such pages could render at once.)
TEST_F(LibraryFiles, PagesOfFilesReadAtOnceStayWithinOneBudget) {
    const std::string one = WritePdfLabel("one.pdf", "PAGE-7");
    const std::string many = (m_dir / "many.pdf").string();
    std::string join = "qpdf --empty --pages";
    // The same one-page file named thirty times gives a document of thirty pages, each holding
    // PAGE-7.
    for (int i = 0; i < 30; ++i) join += " '" + one + "'";
    join += " -- '" + many + "'";
    ASSERT_EQ(std::system(join.c_str()), 0) << join;
    const std::string bomb = TARVELON_DOCUMENT_REGRESSIONS "/nested-300000.pdf";
    const PictureBudget& budget = api_detail::ReadBudget();
    // The peak is not reset here, so nothing may have been counted against the budget earlier in
    // this process. Run this test apart from others that render PDF pages.
    ASSERT_EQ(budget.PeakBytes(), 0);

    ReadOptions options;
    options.threads = 8;
    // The good document stands between the two costly ones, so its pages compete with theirs for
    // the budget.
    const std::vector<ReadResult> read = ReadFiles({bomb, many, bomb}, options);
    ASSERT_EQ(read.size(), 3u);
    for (const std::size_t i : {0u, 2u}) {
        EXPECT_EQ(read[i].error, ErrorKind::PageTooComplex) << ErrorName(read[i].error);
    }
    EXPECT_TRUE(read[1].ok()) << read[1].message;
    EXPECT_EQ(Texts(read[1]), std::vector<std::string>(30, "PAGE-7"));
    EXPECT_LE(budget.PeakBytes(), kReadMemoryBytes);
    // The lower bound shows that the budget was really charged: a peak of at most the base amount
    // would also satisfy the upper bound.
    EXPECT_GT(budget.PeakBytes(), kPdfPageBaseBytes) << "a page counted at all it may take";
    EXPECT_EQ(budget.HeldBytes(), 0);

    // One file's pages on every thread.
    const ReadResult pages = ReadFile(many);
    EXPECT_EQ(Texts(pages), std::vector<std::string>(30, "PAGE-7"));
    // Pages may finish in any order on the threads, but the symbols must come out in page order,
    // from 1 for the first to 30 for the last.
    for (std::size_t i = 0; i < pages.symbols.size(); ++i)
        EXPECT_EQ(pages.symbols[i].page, int(i) + 1);
    EXPECT_EQ(ReadFile(bomb).error, ErrorKind::PageTooComplex);
    EXPECT_LE(budget.PeakBytes(), kReadMemoryBytes);
    EXPECT_EQ(budget.HeldBytes(), 0);
}

TEST(LibraryRead, ViewsThatCannotBeAreRefused) {
    // One byte backs all these views, so a refusal has to come from the view's numbers before any
    // pixel is read. They cover a default view, a zero width, a negative height, and channel
    // counts of 2 and 5.
    const std::uint8_t pixel = 0;
    for (const ImageView view :
         {ImageView{}, ImageView{&pixel, 0, 1, 1, 1, 1}, ImageView{&pixel, 1, -3, 1, 1, 1},
          ImageView{&pixel, 1, 1, 2, 2, 2}, ImageView{&pixel, 1, 1, 5, 5, 5}}) {
        EXPECT_EQ(Read(view).error, ErrorKind::InvalidPicture);
    }
    // A stride of 2 bytes cannot hold a row 4 pixels wide. The white view below has a stride equal
    // to its width, so it is accepted and merely holds no symbol.
    EXPECT_EQ(Read(LumaView{&pixel, 4, 1, 2}).error, ErrorKind::InvalidPicture);
    const std::uint8_t white[4] = {255, 255, 255, 255};
    EXPECT_EQ(Read(LumaView{white, 2, 2, 2}).error, ErrorKind::NoSymbol);
    // Callers name LumaView's members in its initializer; a view type that gave LumaView a
    // base class would no longer let them.
    EXPECT_EQ(Read(LumaView{.pixels = white, .widthPx = 2, .heightPx = 2, .strideBytes = 2}).error,
              ErrorKind::NoSymbol);
}

TEST(LibraryDraw, RefusalsAndFiles) {
    EXPECT_EQ(Draw("").error, ErrorKind::NoData);
    // The euro sign takes three bytes in UTF-8, and the message must name it as one whole
    // character.
    const Drawing invalid = Draw("AB€");
    EXPECT_EQ(invalid.error, ErrorKind::InvalidCharacter);
    EXPECT_EQ(invalid.message, "€ 字符无效");
    // The byte 0xFF never occurs in UTF-8, so text that cannot be decoded gives the same kind as a
    // character that cannot be encoded.
    EXPECT_EQ(Draw("\xff").error, ErrorKind::InvalidCharacter);
    EXPECT_EQ(Draw("A", DrawOptions{.scale = 21}).error, ErrorKind::InvalidOption);
    EXPECT_EQ(Draw(std::string(300000, 'A')).error, ErrorKind::TooLarge);
    DrawOptions svgOnCanvas;
    svgOnCanvas.format = DrawFormat::Svg;
    EXPECT_EQ(Draw("A", svgOnCanvas).error, ErrorKind::InvalidOption);

    DrawOptions print;
    print.geometry = DrawGeometry::Print;
    print.moduleMm = 0.3;
    EXPECT_EQ(Draw("A", DrawOptions{.geometry = DrawGeometry::Print, .ratio = 4}).error,
              ErrorKind::InvalidOption);
    struct Format {
        DrawFormat format;
        std::string start;
    };
    for (const Format& row :
         {Format{DrawFormat::Png, "\x89PNG"}, Format{DrawFormat::Svg, "<?xml"},
          Format{DrawFormat::Pdf, "%PDF-"}, Format{DrawFormat::Eps, "%!PS-Adobe-3.0 EPSF-3.0"}}) {
        SCOPED_TRACE(row.start);
        print.format = row.format;
        const Drawing drawing = DrawnOk("LABEL 7", print);
        // Guards the range below, which would run past the end if the output were shorter than the
        // expected start.
        ASSERT_GE(drawing.bytes.size(), row.start.size());
        EXPECT_EQ(std::string(drawing.bytes.begin(), drawing.bytes.begin() + row.start.size()),
                  row.start);
        // PNG is the one format read back here; the others are checked by their first bytes alone.
        if (row.format == DrawFormat::Png) {
            EXPECT_EQ(Texts(ReadBytes(drawing.bytes)), std::vector<std::string>{"LABEL 7"});
        }
    }
}

}  // namespace
}  // namespace tarvelon
