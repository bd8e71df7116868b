// The Code 39 family in the window: the context menu's variants, the drawing that follows
// the one chosen, and Label2 showing what a symbol read with the mouse means.
#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>

#include "support/window_fixture.h"

namespace tarvelon::testing {
namespace {

class WindowVariantsTest : public WindowTest {
  protected:
    void Choose(Variant variant) { m_window.ActionVariants[std::size_t(variant)]->trigger(); }
    void Type(const QString& data) {
        m_window.Text1->clear();
        QTest::keyClicks(m_window.Text1, data);
    }
    // The canvas rows above the line under the bars, where only bars are drawn.
    static QImage BarRows(const QImage& canvas) { return canvas.copy(0, 0, canvas.width(), 49); }
};

TEST_F(WindowVariantsTest, MenuOffersTheVariantsWithPlainCode39Chosen) {
    QStringList captions;
    for (QAction* action : m_window.VariantMenu->actions())
        captions << (action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(captions,
              (QStringList{"Code 39", "Code 32 意大利药品码", "PZN 德国药品码", "PZN7 旧德国药品码",
                           "HIBC LIC 医疗器械供应商", "HIBC PAS 医疗机构", "LOGMARS 美军标准",
                           "VIN 车辆识别号", "-", "VIN 前加 I"}));
    EXPECT_EQ(m_window.CurrentVariant(), Variant::None);
    EXPECT_TRUE(m_window.ActionVariants[0]->isChecked());
    EXPECT_FALSE(m_window.ActionVinPrefix->isEnabled());
    // One variant at a time; the check box of the check character is the standard's then.
    Choose(Variant::Pzn);
    EXPECT_EQ(m_window.CurrentVariant(), Variant::Pzn);
    EXPECT_FALSE(m_window.ActionVariants[0]->isChecked());
    EXPECT_FALSE(m_window.Check1[2]->isEnabled());
    Choose(Variant::None);
    EXPECT_TRUE(m_window.Check1[2]->isEnabled());
}

// Each variant draws the standard's symbol, and a press before its bars shows what it means.
TEST_F(WindowVariantsTest, DrawingFollowsTheVariantAndLabel2ShowsTheMeaning) {
    struct Case {
        Variant variant;
        const char* typed;
        const char* symbol;  // the characters of the bars
        const char* meaning;
        bool vinPrefix = false;
    };
    const Case cases[] = {
        {Variant::Code32, "93102846", "VRWRHG", "A931028462"},
        {Variant::Pzn, "1234567", "-12345678", "12345678"},
        {Variant::HibcLic, "a123bjc5d6e71", "+A123BJC5D6E71G", "A123BJC5D6E71"},
        {Variant::HibcPas, "ABC", "+/ABCS", "ABC"},
        {Variant::Logmars, "ABC123", "ABC123$", "ABC123"},
        {Variant::Vin, "1M8GDM9AXKP042788", "I1M8GDM9AXKP042788", "1M8GDM9AXKP042788", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.symbol);
        // The bars of plain Code 39 spelling the variant's symbol characters.
        Choose(Variant::None);
        Type(c.symbol);
        const QImage plain = BarRows(Canvas().Image());
        Choose(c.variant);
        m_window.SetVinPrefix(c.vinPrefix);
        Type(c.typed);
        EXPECT_EQ(BarRows(Canvas().Image()), plain);
        PressCanvas(19, 20);
        EXPECT_EQ(m_window.Label2->text(), c.meaning);
        EXPECT_EQ(m_window.ReadData(), QStringList{c.meaning});
        m_window.SetVinPrefix(false);
    }
}

// A symbol that is not the variant chosen reads as its characters with the reason; refused
// data is said on the canvas, where no bars are drawn.
TEST_F(WindowVariantsTest, WhatIsNotTheVariantIsSaid) {
    Type("VRWRHH");  // a Code 32 shape with a wrong check digit
    const QString path = Save(Canvas().Image(), "not-code32.png");
    m_window.Text1->clear();
    ASSERT_TRUE(m_window.OpenPicture(path));
    Choose(Variant::Code32);
    PressCanvas(19, 20);
    EXPECT_EQ(m_window.Label2->text(), "VRWRHH (Code 32: 校验位错误)");
    EXPECT_TRUE(m_window.ReadData().isEmpty());

    m_window.NewDrawing();
    Type("1234");
    const QImage refused = Canvas().Image();
    EXPECT_EQ(refused.pixel(20, 30), qRgb(255, 255, 255));  // no bars
    bool printed = false;
    for (int y = 0; y < refused.height() && !printed; ++y)
        for (int x = 0; x < refused.width() && !printed; ++x)
            printed = qGray(refused.pixel(x, y)) < 128;
    EXPECT_TRUE(printed);
    PressCanvas(19, 20);
    EXPECT_TRUE(m_window.Label2->text().startsWith("错误"));
}

// Back to plain Code 39, the window draws pixel for pixel as before, the check box included.
TEST_F(WindowVariantsTest, PlainCode39IsAsBefore) {
    m_window.Check1[2]->click();
    Type("A1");
    const QImage before = Canvas().Image();
    Choose(Variant::Logmars);
    EXPECT_NE(Canvas().Image(), before);
    Choose(Variant::None);
    ExpectSamePixels(Canvas().Image(), before);
}

// Save as... writes the variant's symbol with its line; LOGMARS keeps its ratio of 3:1.
TEST_F(WindowVariantsTest, SavedFileFollowsTheVariant) {
    Choose(Variant::Pzn);
    Type("1234567");
    const QString svg = m_dir.filePath("pzn.svg");
    ASSERT_TRUE(m_window.SaveSymbolAs(svg, PrintChoice{}));
    QFile file(svg);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains(">PZN - 12345678</text>"));

    Choose(Variant::Logmars);
    Type("ABC");
    const QString refused = m_dir.filePath("logmars.svg");
    EXPECT_FALSE(m_window.SaveSymbolAs(refused, PrintChoice{0.254, 2.5, 300}));
    EXPECT_FALSE(QFile::exists(refused));
    ASSERT_FALSE(m_log.messages.empty());
    EXPECT_TRUE(m_log.messages.back().text.contains("3:1"));
}

}  // namespace
}  // namespace tarvelon::testing
