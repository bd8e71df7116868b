/*
 * Runs the modal Qt dialogs for printing and saving. Each call builds its dialog, blocks until the
 * user closes it and hands back the answer. The path question leaves replacement to a separate
 * one, so a caller can complete the name between the two.
 */
#include "ui/print_dialogs.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QMessageBox>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QSpinBox>

namespace tarvelon {

bool QtPrintDialogs::AskPrintChoice(QWidget* parent, PrintChoice* choice) {
    QDialog dialog(parent);
    dialog.setWindowTitle(QCoreApplication::translate("window", "打印设置"));
    auto* module = new QDoubleSpinBox(&dialog);
    module->setRange(kMinModuleMm, kMaxModuleMm);
    // The box rounds to its decimals: with two, a 0.254 mm module would come back as 0.25.
    module->setDecimals(3);
    module->setSingleStep(0.01);
    module->setSuffix(QStringLiteral(" mm"));
    auto* ratio = new QDoubleSpinBox(&dialog);
    ratio->setRange(kMinRatio, kMaxRatio);
    ratio->setDecimals(2);
    ratio->setSingleStep(0.1);
    auto* dpi = new QSpinBox(&dialog);
    dpi->setRange(kMinDpi, kMaxDpi);
    dpi->setSuffix(QStringLiteral(" dpi"));
    // A module under 0.5 mm needs a ratio of at least 2.2; the box never offers less.
    const auto limitRatio = [ratio](double moduleMm) { ratio->setMinimum(MinRatioFor(moduleMm)); };
    QObject::connect(module, &QDoubleSpinBox::valueChanged, &dialog, limitRatio);
    module->setValue(choice->moduleMm);
    // valueChanged stays silent when setValue changes nothing, as when the module equals the value
    // the box already holds, so the limit is applied once by hand.
    limitRatio(module->value());
    // Set after the limit, so a ratio too small for the module is raised to the minimum: with a
    // minimum of 2.2, 2.0 shows as 2.2.
    ratio->setValue(choice->ratio);
    dpi->setValue(choice->dpi);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* form = new QFormLayout(&dialog);
    form->addRow(QCoreApplication::translate("window", "窄单元宽度:"), module);
    form->addRow(QCoreApplication::translate("window", "宽窄比:"), ratio);
    form->addRow(QCoreApplication::translate("window", "图片分辨率:"), dpi);
    form->addRow(buttons);
    // Cancel and closing the dialog both leave here, before *choice is written.
    if (dialog.exec() != QDialog::Accepted) return false;
    *choice = {module->value(), ratio->value(), dpi->value()};
    return true;
}

void QtPrintDialogs::ShowPrintPreview(QWidget* parent,
                                      const std::function<void(QPrinter*)>& paint) {
    // Declared before the preview, which keeps a pointer to it, so the printer is destroyed last.
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewDialog preview(&printer, parent);
    // The signal comes whenever the preview needs its pages again, so paint may run several times
    // and must draw the same each time.
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview, paint);
    preview.exec();
}

const QStringList kSaveFilters = {QStringLiteral("PNG (*.png)"), QStringLiteral("SVG (*.svg)"),
                                  QStringLiteral("PDF (*.pdf)")};

// A filter already in *chosenFilter is preselected; ";;" is the separator QFileDialog expects
// between filters.
QString QtPrintDialogs::AskSavePath(QWidget* parent, const QString& title, QString* chosenFilter) {
    // The window asks before replacing, once the name has its extension.
    return QFileDialog::getSaveFileName(parent, title, QString(), kSaveFilters.join(u";;"),
                                        chosenFilter, QFileDialog::DontConfirmOverwrite);
}

// No is the default button, so pressing Enter keeps the existing file; only an explicit Yes
// returns true.
bool QtPrintDialogs::AskReplace(QWidget* parent, const QString& path) {
    return QMessageBox::question(
               parent, QCoreApplication::translate("window", "另存为"),
               QCoreApplication::translate("window", "文件“%1”已经存在。要替换它吗？")
                   .arg(QDir::toNativeSeparators(path)),
               QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

}  // namespace tarvelon
