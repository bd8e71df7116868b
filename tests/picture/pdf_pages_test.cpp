// PDF pages rendered by the renderer process (poppler's C++ library) against poppler's Qt
// library, which rendered them before: the same pixels, page for page, at more than one dpi.
#include <gtest/gtest.h>
#include <poppler-qt6.h>

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <QRandomGenerator>
#include <algorithm>
#include <memory>

#include "canvas/qimage_canvas.h"
#include "picture/page_document.h"
#include "picture/pdf_protocol.h"
#include "support/grouped_pdf.h"

namespace tarvelon {
namespace {

// Two pages as Qt writes them (text in an embedded face, bars, a colour picture, a circle),
// the second of another size.
QByteArray WrittenByQt() {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(72);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setPageSize(QPageSize(QSizeF(4, 2), QPageSize::Inch, QString(), QPageSize::ExactMatch));
    QPainter painter(&writer);
    painter.fillRect(QRect(10, 10, 3, 80), Qt::black);
    painter.fillRect(QRect(20, 10, 9, 80), Qt::black);
    painter.drawText(QPointF(40, 40), QStringLiteral("Tarvelon 39"));
    QImage noise(37, 23, QImage::Format_RGB32);
    QRandomGenerator random(39);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x) noise.setPixel(x, y, random.generate() | 0xFF000000u);
    painter.drawImage(QRectF(150, 50, 74, 46), noise);
    painter.drawEllipse(QRectF(240, 20, 40, 40));
    writer.setPageSize(QPageSize(QSizeF(3, 5), QPageSize::Inch, QString(), QPageSize::ExactMatch));
    writer.newPage();
    painter.fillRect(QRect(30, 30, 100, 12), Qt::black);
    painter.end();
    return bytes;
}

// A page turned a quarter (/Rotate 90) and cut to a crop box.
QByteArray TurnedAndCropped() {
    const QByteArray stream = "0 0 0 rg 20 20 10 100 re f 40 20 30 100 re f";
    QByteArray out = "%PDF-1.4\n";
    QList<qsizetype> at;
    const auto object = [&](const QByteArray& body) {
        at << out.size();
        out += QByteArray::number(at.size()) + " 0 obj\n" + body + "\nendobj\n";
    };
    object("<< /Type /Catalog /Pages 2 0 R >>");
    object("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 150] /CropBox [10 5 190 140] "
           "/Rotate 90 /Contents 4 0 R >>");
    object("<< /Length " + QByteArray::number(stream.size()) + " >>\nstream\n" + stream +
           "\nendstream");
    const qsizetype xref = out.size();
    out += "xref\n0 5\n0000000000 65535 f \n";
    for (qsizetype offset : at) out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size 5 /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

TEST(PdfPages, RenderAsPopplersQtLibraryRendersThem) {
    for (const auto& [name, bytes] : {std::pair{"written by Qt", WrittenByQt()},
                                      std::pair{"turned and cropped", TurnedAndCropped()}}) {
        const std::unique_ptr<Poppler::Document> qt = Poppler::Document::loadFromData(bytes);
        ASSERT_TRUE(qt) << name;
        auto shared = std::make_shared<const std::vector<std::uint8_t>>(bytes.begin(), bytes.end());
        for (int dpi : {72, 150}) {
            const OpenedDocument opened = OpenDocument(shared, DocumentKind::Pdf, dpi);
            ASSERT_TRUE(opened.document) << opened.error;
            ASSERT_EQ(opened.document->PageCount(), qt->numPages());
            for (int page = 0; page < qt->numPages(); ++page) {
                SCOPED_TRACE(::testing::Message() << name << ", page " << page << ", " << dpi << " dpi");
                const QImage expected =
                    OpaqueOverWhite(qt->page(page)->renderToImage(dpi, dpi));
                ASSERT_FALSE(expected.isNull());
                const PageSizePx size = opened.document->SizeOfPage(page);
                EXPECT_EQ(size.widthPx, expected.width());
                EXPECT_EQ(size.heightPx, expected.height());
                const DecodedPicture got = opened.document->LoadPage(page);
                ASSERT_TRUE(got.ok()) << got.detail;
                ASSERT_EQ(got.widthPx, expected.width());
                ASSERT_EQ(got.heightPx, expected.height());
                int wrong = 0;
                for (int y = 0; y < expected.height(); ++y) {
                    const auto* want = reinterpret_cast<const QRgb*>(expected.constScanLine(y));
                    for (int x = 0; x < expected.width(); ++x) {
                        const std::uint32_t p = got.pixels[std::size_t(y) * got.widthPx + x];
                        if (p != (want[x] | 0xFF000000u) && wrong++ < 3)
                            ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << p
                                          << " where poppler-qt6 renders " << want[x];
                    }
                }
                EXPECT_EQ(wrong, 0) << "pixels that differ";
            }
        }
    }
}

// Read for its symbols, a page whose every pixel is grey comes as its levels and any other as
// its colours, the same values either way.
TEST(PdfPages, GreyPagesAreReadAsTheirLevels) {
    const struct {
        const char* name;
        QByteArray bytes;
        int page;
        bool grey;
    } cases[] = {
        {"text, bars and a colour picture", WrittenByQt(), 0, false},
        {"bars alone", WrittenByQt(), 1, true},
        {"turned and cropped bars", TurnedAndCropped(), 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto shared =
            std::make_shared<const std::vector<std::uint8_t>>(c.bytes.begin(), c.bytes.end());
        const OpenedDocument opened = OpenDocument(shared, DocumentKind::Pdf, 150);
        ASSERT_TRUE(opened.document) << opened.error;
        const DecodedPicture colour = opened.document->LoadPage(c.page);
        const DecodedPicture read = opened.document->LoadPageForReading(c.page);
        ASSERT_TRUE(colour.ok() && read.ok()) << colour.detail << read.detail;
        ASSERT_EQ(read.widthPx, colour.widthPx);
        ASSERT_EQ(read.heightPx, colour.heightPx);
        ASSERT_EQ(bool(read.grey), c.grey);
        ASSERT_NE(bool(read.pixels), c.grey);
        const std::size_t count = std::size_t(colour.widthPx) * std::size_t(colour.heightPx);
        std::size_t wrong = 0, black = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint32_t want = colour.pixels[i];
            const std::uint32_t got =
                c.grey ? 0xFF000000u | read.grey[i] * 0x010101u : read.pixels[i];
            wrong += got != want;
            black += (want & 0xFFFFFF) == 0;
        }
        EXPECT_EQ(wrong, 0u) << "pixels that differ";
        EXPECT_GT(black, 0u) << "the bars are drawn";
    }
}

// A page is first rendered within the memory a page usually takes; one that needs more (here,
// transparency groups of the whole page, a bitmap each) is said to need more, not rendered
// short of what it could not allocate, and is then rendered with all the room a page may have.
// A page within it comes out the same either way.
TEST(PdfPages, APageOverWhatPagesUsuallyTakeIsRenderedAgainWithAllItsRoom) {
    const QList<QRect> bars{{300, 400, 12, 600}, {330, 400, 30, 600}, {2000, 3000, 500, 200}};
    for (const int groups : {0, 1, 2}) {
        SCOPED_TRACE(::testing::Message() << groups << " groups");
        const QByteArray bytes = testing::GroupedPdf(bars, groups);
        auto shared = std::make_shared<const std::vector<std::uint8_t>>(bytes.begin(), bytes.end());
        const OpenedDocument opened = OpenDocument(shared, DocumentKind::Pdf, 300);
        ASSERT_TRUE(opened.document) << opened.error;
        const PageDocument& document = *opened.document;
        EXPECT_EQ(document.UsualBytesOfPage(0), PdfPageUsualBytes(2550, 3300));
        const std::optional<DecodedPicture> usual = document.LoadUsualPageForReading(0);
#if defined(__SANITIZE_ADDRESS__)
        // A sanitized renderer cannot tell a failed allocation: it renders every page with all
        // its room.
        EXPECT_FALSE(usual.has_value());
#else
        EXPECT_EQ(usual.has_value(), groups < 2) << "within what a page usually takes";
#endif
        // After a page that needed more, as after any, the document renders its pages.
        const DecodedPicture whole = document.LoadPageForReading(0);
        ASSERT_TRUE(whole.ok() && whole.grey) << whole.detail;
        ASSERT_EQ(whole.widthPx, 2550);
        ASSERT_EQ(whole.heightPx, 3300);
        const std::vector<std::uint8_t> levels(whole.grey.get(),
                                               whole.grey.get() + std::size_t(2550) * 3300);
        EXPECT_NEAR(double(std::count(levels.begin(), levels.end(), 0)),
                    12 * 600 + 30 * 600 + 500 * 200, 2 * (600 + 600 + 200 + 700))
            << "the bars, give or take a pixel at their edges";
        if (usual) {
            ASSERT_TRUE(usual->ok() && usual->grey) << usual->detail;
            EXPECT_TRUE(std::equal(levels.begin(), levels.end(), usual->grey.get()))
                << "rendered within less, the same pixels";
        }
    }
}

// A page that needs more than all the memory a page may take (a dozen transparency groups of
// the whole page, a bitmap each) is too complex, with every way of asking for it: not a page
// that poppler drew on without what it could not allocate, blank or short of its bars. The
// document renders its next page as before.
TEST(PdfPages, APageOverAllItsMemoryIsTooComplexNotRenderedShort) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "a sanitized renderer cannot tell a failed allocation";
#endif
    const QList<QRect> bars{{300, 400, 12, 600}, {330, 400, 30, 600}};
    const QByteArray bytes = testing::GroupedPdf(bars, 12);
    auto shared = std::make_shared<const std::vector<std::uint8_t>>(bytes.begin(), bytes.end());
    const OpenedDocument opened = OpenDocument(shared, DocumentKind::Pdf, 300);
    ASSERT_TRUE(opened.document) << opened.error;
    const PageDocument& document = *opened.document;
    const std::string over =
        "more than " + std::to_string(PdfPageMemoryBytes(2550, 3300) >> 20) + " MB to render";
    EXPECT_FALSE(document.LoadUsualPageForReading(0).has_value());
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "first" : "again");
        const DecodedPicture forReading = document.LoadPageForReading(0);
        EXPECT_EQ(forReading.error, PictureError::TooComplex);
        EXPECT_EQ(forReading.detail, over);
        const DecodedPicture coloured = document.LoadPage(0);
        EXPECT_EQ(coloured.error, PictureError::TooComplex);
        EXPECT_EQ(coloured.detail, over);
    }
    const QByteArray plainBytes = testing::GroupedPdf(bars, 0);
    const OpenedDocument plain = OpenDocument(
        std::make_shared<const std::vector<std::uint8_t>>(plainBytes.begin(), plainBytes.end()),
        DocumentKind::Pdf, 300);
    ASSERT_TRUE(plain.document);
    const DecodedPicture page = plain.document->LoadPageForReading(0);
    ASSERT_TRUE(page.ok()) << page.detail;
}

}  // namespace
}  // namespace tarvelon
