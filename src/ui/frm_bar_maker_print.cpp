// Print... and Save as...: the window's data in print geometry, on paper or in a file.
#include <QAction>
#include <algorithm>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QPainter>
#include <QPrinter>
#include <QSettings>
#include <cassert>

#include "canvas/atomic_file.h"
#include "canvas/print_file.h"
#include "canvas/qt_text.h"
#include "ui/dialogs.h"
#include "ui/frm_bar_maker.h"
#include "ui/print_dialogs.h"

namespace tarvelon {
namespace {

// Takes the window's current data to paper or into a file. Both commands run the same steps:
// PrintableData refuses data that cannot be laid out, then the stored choice is loaded, offered to
// the user and stored again. PaintPrintPage draws on a device and SaveSymbolAs encodes a file;
// each takes the symbol from DrawnSymbol and the measurements from PrintGeometry, so paper and
// file agree. CreatePrintActions has to run before either command, because it creates the dialogs
// they use.
const QString kModuleKey = QStringLiteral("print/module_mm");
const QString kRatioKey = QStringLiteral("print/ratio");
const QString kDpiKey = QStringLiteral("print/dpi");

// QSettings cannot be copied. The returned temporary is built directly in the caller's variable,
// so this must stay a single return expression.
QSettings Settings() { return QSettings(QStringLiteral("Tarvelon"), QStringLiteral("Tarvelon")); }

}  // namespace

// Only marked for translation here: statics are built before main can install a translator.
// SaveAsCommand passes it through WindowText when the dialog opens.
const QString FrmBarMaker::kSaveTitle = QString::fromUtf8(QT_TRANSLATE_NOOP("window", "另存为"));

QString FrmBarMaker::WithFilterExtension(const QString& path, const QString& filter) {
    // A typed suffix wins over the chosen filter, and SaveSymbolAs later takes the format from it.
    if (!QFileInfo(path).suffix().isEmpty()) return path;
    // "PNG (*.png)": the extension between "*" and ")".
    const qsizetype star = filter.indexOf(QLatin1String("*."));
    const qsizetype close = filter.indexOf(u')', star);
    if (star < 0 || close < 0) return path;
    // For "label" and "PNG (*.png)", star is 5 and close is 10, so mid(6, 4) gives ".png" and the
    // result is "label.png". The filter should hold a single pattern, as everything up to the
    // parenthesis is appended.
    return path + filter.mid(star + 1, close - star - 1);
}

// Takes ownership. Call it after CreatePrintActions, which installs the Qt dialogs and would
// replace these; null is not allowed, since the commands use the pointer untested.
void FrmBarMaker::SetPrintDialogs(std::unique_ptr<PrintDialogs> dialogs) {
    assert(dialogs);
    m_printDialogs = std::move(dialogs);
}

void FrmBarMaker::CreatePrintActions() {
    m_printDialogs = std::make_unique<QtPrintDialogs>();
    ActionPrint = new QAction(QCoreApplication::translate("window", "打印..."), this);
    ActionPrint->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    ActionPrint->setShortcutContext(Qt::WindowShortcut);
    ActionSaveAs = new QAction(QCoreApplication::translate("window", "另存为..."), this);
    ActionSaveAs->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    ActionSaveAs->setShortcutContext(Qt::WindowShortcut);
    connect(ActionPrint, &QAction::triggered, this, &FrmBarMaker::PrintCommand);
    connect(ActionSaveAs, &QAction::triggered, this, &FrmBarMaker::SaveAsCommand);
}

PrintChoice FrmBarMaker::StoredPrintChoice() {
    const QSettings settings = Settings();
    PrintChoice choice;
    bool ok = false;
    // A value out of range (an edited settings file) falls back to its default.
    const double moduleMm = settings.value(kModuleKey).toDouble(&ok);
    // A key that was never stored leaves ok false, so the default in choice stays.
    if (ok && moduleMm >= kMinModuleMm && moduleMm <= kMaxModuleMm) choice.moduleMm = moduleMm;
    const double ratio = settings.value(kRatioKey).toDouble(&ok);
    // The lowest ratio depends on the module width, so the module must be settled first, be it the
    // stored value or the default.
    if (ok && ratio >= MinRatioFor(choice.moduleMm) && ratio <= kMaxRatio) choice.ratio = ratio;
    const int dpi = settings.value(kDpiKey).toInt(&ok);
    if (ok && dpi >= kMinDpi && dpi <= kMaxDpi) choice.dpi = dpi;
    return choice;
}

void FrmBarMaker::StorePrintChoice(const PrintChoice& choice) {
    QSettings settings = Settings();
    settings.setValue(kModuleKey, choice.moduleMm);
    settings.setValue(kRatioKey, choice.ratio);
    settings.setValue(kDpiKey, choice.dpi);
}

PrintSettings FrmBarMaker::PrintGeometry(const PrintChoice& choice) const {
    PrintSettings settings;
    settings.moduleMm = choice.moduleMm;
    settings.ratio = choice.ratio;
    // The larger value is taken, so a variant can widen the quiet zone but never narrow it.
    settings.quietZoneModules =
        std::max(settings.quietZoneModules, VariantMinQuietZoneModules(m_variant, choice.moduleMm));
    const BarOptions options = Options();
    settings.humanReadable = options.HumanReadable == 1;
    // A variant's standard sets the check itself.
    settings.checkChar = options.CheckChar == 1 && m_variant == Variant::None;
    return settings;
}

bool FrmBarMaker::PrintableData() {
    std::u16string data, line;
    QString reason;
    if (DrawnSymbol(&data, &line, &reason)) {
        // A trial layout with default settings, as the user has not been asked for a choice yet.
        // Only its success or error is used.
        const PrintLayout layout =
            LayoutPrintSymbol(data, PrintSettings{}, kVectorDevice, QtUpperCaseUnit);
        if (layout.ok()) return true;
        // Empty text gets through DrawnSymbol without a refusal, so it is caught here and given
        // its own message.
        reason = Text1->text().isEmpty() ? QCoreApplication::translate("window", "没有条码数据") : ToQString(layout.error);
    }
    m_messageBox->Show(this,
                       QCoreApplication::translate("window", "没有可以打印的条码: %1").arg(reason),
                       kCaption);
    return false;
}

// Reports failure only by its result and shows no message, since it runs inside the preview's
// callback.
bool FrmBarMaker::PaintPrintPage(QPaintDevice& device, const PrintChoice& choice) const {
    std::u16string data, line;
    QString refusal;
    if (!DrawnSymbol(&data, &line, &refusal) || !VariantGeometryFits(choice, &refusal))
        return false;
    PrintLayout layout =
        LayoutPrintSymbol(data, PrintGeometry(choice), kVectorDevice, QtUpperCaseUnit);
    if (!layout.ok()) return false;
    // The variant's own line replaces the text made from the symbol's data. An empty layout text
    // stays empty, so the line cannot bring back text the layout left out.
    if (!line.empty() && !layout.text.empty()) layout.text = line;
    QPainter painter;
    if (!painter.begin(&device)) return false;
    // Device pixels per millimetre: at 300 dpi this is 300 / 25.4, about 11.8.
    PaintPrintLayout(painter, layout, QPointF(0, 0), device.logicalDpiX() / kMmPerInch, true);
    return painter.end();
}

bool FrmBarMaker::SaveSymbolAs(const QString& path, const PrintChoice& choice) {
    const auto fail = [&](const QString& reason) {
        m_messageBox->Show(
            this, QCoreApplication::translate("window", "无法保存文件 %1: %2").arg(path, reason),
            kCaption);
        return false;
    };
    const std::optional<PrintFormat> format = PrintFormatOf(FileFormatOfPath(path.toStdString()));
    // Eps is a known print format but is refused here along with unknown extensions, before any
    // encoding.
    if (!format || *format == PrintFormat::Eps)
        return fail(QCoreApplication::translate("window", "请使用 .png、.svg 或 .pdf 文件"));
    std::u16string data, line;
    QString refusal;
    if (!DrawnSymbol(&data, &line, &refusal) || !VariantGeometryFits(choice, &refusal))
        return fail(refusal);
    const PrintEncoder encoder(PrintGeometry(choice), choice.dpi, *format);
    const EncodedSymbol symbol = encoder.Encode(data, line);
    if (!symbol.ok()) return fail(symbol.error);
    // An empty string from the writer means success.
    if (const QString error = WriteFileAtomically(path, symbol.bytes, true); !error.isEmpty())
        return fail(error);
    return true;
}

void FrmBarMaker::PrintCommand() {
    if (!PrintableData()) return;
    PrintChoice choice = StoredPrintChoice();
    if (!m_printDialogs->AskPrintChoice(this, &choice)) return;
    // Stored before the variant's check, so a choice that is refused below is still offered the
    // next time.
    StorePrintChoice(choice);
    if (QString reason; !VariantGeometryFits(choice, &reason)) {
        m_messageBox->Show(this, QStringLiteral("无法打印: %1").arg(reason), kCaption);
        return;
    }
    // The choice is captured by value, so each repaint of the preview uses the same one. The
    // window's data is read afresh by every PaintPrintPage call.
    m_printDialogs->ShowPrintPreview(
        this, [this, choice](QPrinter* printer) { PaintPrintPage(*printer, choice); });
}

void FrmBarMaker::SaveAsCommand() {
    if (!PrintableData()) return;
    PrintChoice choice = StoredPrintChoice();
    if (!m_printDialogs->AskPrintChoice(this, &choice)) return;
    StorePrintChoice(choice);
    QString filter;
    QString path = m_printDialogs->AskSavePath(this, WindowText(kSaveTitle), &filter);
    if (path.isEmpty()) return;
    path = WithFilterExtension(path, filter);
    // Asked only once the extension is added: for a typed "label" the file that would be replaced
    // is "label.png".
    if (QFileInfo::exists(path) && !m_printDialogs->AskReplace(this, path)) return;
    SaveSymbolAs(path, choice);
}

}  // namespace tarvelon
