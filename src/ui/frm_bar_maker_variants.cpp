// The Code 39 family in the window: the context menu's choice of variant, the symbol and
// line drawn for it, and what Label2 says of a symbol read under it.
#include <QAction>
#include <QCoreApplication>
#include <QActionGroup>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <cassert>

#include "canvas/qt_text.h"
#include "ui/frm_bar_maker.h"

namespace tarvelon {
namespace {

// The menu's captions, in the order of ActionVariants (Variant None to Vin).
struct VariantRow {
    // Its numeric value is also the action's index in ActionVariants.
    Variant variant;
    const char* caption;  // UTF-8, translated where it is shown
    const char16_t* shortName;  // in Label2 and on the canvas, before a reason
};
// Hibc and Auto have no row, hence no menu action and no short name; SetVariant asserts that it is
// not given them.
constexpr VariantRow kVariantRows[] = {
    {Variant::None, QT_TRANSLATE_NOOP("window", "Code 39"), u"Code 39"},
    {Variant::Code32, QT_TRANSLATE_NOOP("window", "Code 32 意大利药品码"), u"Code 32"},
    {Variant::Pzn, QT_TRANSLATE_NOOP("window", "PZN 德国药品码"), u"PZN"},
    {Variant::Pzn7, QT_TRANSLATE_NOOP("window", "PZN7 旧德国药品码"), u"PZN7"},
    {Variant::HibcLic, QT_TRANSLATE_NOOP("window", "HIBC LIC 医疗器械供应商"), u"HIBC LIC"},
    {Variant::HibcPas, QT_TRANSLATE_NOOP("window", "HIBC PAS 医疗机构"), u"HIBC PAS"},
    {Variant::Logmars, QT_TRANSLATE_NOOP("window", "LOGMARS 美军标准"), u"LOGMARS"},
    {Variant::Vin, QT_TRANSLATE_NOOP("window", "VIN 车辆识别号"), u"VIN"},
};

// A variant without a row gives an empty string.
QString ShortName(Variant variant) {
    for (const VariantRow& row : kVariantRows)
        if (row.variant == variant) return QString::fromUtf16(row.shortName);
    return {};
}

QString ErrorText(VariantError error) {
    // There is no default label, so a compiler can warn when a new error lacks its text. None
    // breaks out to the empty string below.
    switch (error) {
        case VariantError::None:
            break;
        case VariantError::WrongCheck:
            return QCoreApplication::translate("window", "校验位错误");
        case VariantError::WrongLength:
            return QCoreApplication::translate("window", "长度错误");
        case VariantError::BadCharacter:
            return QCoreApplication::translate("window", "含有无效字符");
        case VariantError::OutOfRange:
            return QCoreApplication::translate("window", "数值超出范围");
        case VariantError::NotVariant:
            return QCoreApplication::translate("window", "不是这种条码");
    }
    return {};
}

}  // namespace

void FrmBarMaker::CreateVariantMenu() {
    m_variantMenu = std::make_unique<QMenu>(QCoreApplication::translate("window", "条码类型"));
    // A plain alias for callers; m_variantMenu owns the menu.
    VariantMenu = m_variantMenu.get();
    auto* group = new QActionGroup(this);
    group->setExclusive(true);
    for (const VariantRow& row : kVariantRows) {
        QAction* action = VariantMenu->addAction(QCoreApplication::translate("window", row.caption));
        action->setCheckable(true);
        action->setChecked(row.variant == Variant::None);
        group->addAction(action);
        // Indexed by the variant's value, not the row number, so that SetVariant can find the
        // action directly.
        ActionVariants[std::size_t(row.variant)] = action;
        // Unlike toggled, triggered is not emitted by setChecked, so SetVariant can tick the
        // action without being called again.
        connect(action, &QAction::triggered, this,
                [this, variant = row.variant] { SetVariant(variant); });
    }
    VariantMenu->addSeparator();
    ActionVinPrefix = VariantMenu->addAction(QCoreApplication::translate("window", "VIN 前加 I"));
    ActionVinPrefix->setCheckable(true);
    // Matches the initial Variant None; SetVariant enables it for Vin alone.
    ActionVinPrefix->setEnabled(false);
    connect(ActionVinPrefix, &QAction::toggled, this, &FrmBarMaker::SetVinPrefix);
}

void FrmBarMaker::SetVariant(Variant variant) {
    assert(variant != Variant::Hibc && variant != Variant::Auto);
    // The exclusive group unticks the previous action. The controls are brought into line even
    // when the variant is unchanged; only the redraw is skipped then.
    ActionVariants[std::size_t(variant)]->setChecked(true);
    ActionVinPrefix->setEnabled(variant == Variant::Vin);
    // The standard sets the symbol's check itself.
    Check1[2]->setEnabled(variant == Variant::None);
    if (variant == m_variant) return;
    m_variant = variant;
    Redraw();
}

void FrmBarMaker::SetVinPrefix(bool on) {
    {
        // The action's toggled signal is connected to this method. Unblocked, a call from code
        // would enter it a second time before m_vinPrefix is updated.
        const QSignalBlocker blocker(ActionVinPrefix);
        ActionVinPrefix->setChecked(on);
    }
    if (on == m_vinPrefix) return;
    m_vinPrefix = on;
    // Under another variant the flag is only remembered; choosing Vin later redraws with it.
    if (m_variant == Variant::Vin) Redraw();
}

// Gives the data to encode and the text to print under it. An empty line means the variant
// supplies no text of its own; refusal is written only when the result is false.
bool FrmBarMaker::DrawnSymbol(std::u16string* symbol, std::u16string* line,
                              QString* refusal) const {
    *symbol = ToU16(Text1->text());
    line->clear();
    // Empty text counts as success for every variant, so callers must handle an empty symbol
    // themselves, as PrintableData does.
    if (m_variant == Variant::None || symbol->empty()) return true;
    VariantSymbol drawn = EncodeVariant(m_variant, *symbol, m_vinPrefix);
    if (!drawn.ok()) {
        *refusal = QStringLiteral("%1: %2").arg(ShortName(m_variant), ErrorText(drawn.error));
        return false;
    }
    *symbol = std::move(drawn.symbol);
    *line = std::move(drawn.humanReadable);
    return true;
}

bool FrmBarMaker::VariantGeometryFits(const PrintChoice& choice, QString* reason) const {
    if (m_variant != Variant::Logmars) return true;
    // The returned conflict text is only tested for being empty; the user sees the translated
    // message below instead.
    if (VariantGeometryConflict(m_variant, choice.ratio, 0).empty()) return true;
    *reason = QCoreApplication::translate("window", "LOGMARS 的宽窄比必须是 3:1，不是 %1").arg(choice.ratio);
    return false;
}

// Returns the text to show and puts the bare meaning in *meaning. After a failed reading *meaning
// is empty, which tells the caller that the returned text holds an error.
QString FrmBarMaker::VariantReadingText(std::u16string_view raw, QString* meaning) const {
    meaning->clear();
    if (m_variant == Variant::None) {
        *meaning = ToQString(raw);
        return *meaning;
    }
    // HIBC is read as either of its forms, whichever the label is.
    const bool hibc = m_variant == Variant::HibcLic || m_variant == Variant::HibcPas;
    // Only the interpretation is widened to Hibc. A failure is still named after m_variant, as
    // Hibc has no short name.
    const VariantReading reading = InterpretRequested(hibc ? Variant::Hibc : m_variant, raw);
    if (reading.ok()) {
        *meaning = ToQString(reading.meaning);
        return *meaning;
    }
    // Raw "123" under Pzn with WrongLength gives "123 (PZN: 长度错误)". All three texts go into one
    // arg call because Code 39 data may contain a percent sign: with chained calls, a "%2" in the
    // data would be taken for a placeholder.
    return QStringLiteral("%1 (%2: %3)")
        .arg(ToQString(raw), ShortName(m_variant), ErrorText(reading.error));
}

}  // namespace tarvelon
