#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "render/print_geometry.h"

class QPrinter;
class QWidget;

namespace tarvelon {

/// What Print... and Save as... ask the user for: the geometry's module and ratio, and the
/// resolution a PNG is drawn at.
struct PrintChoice {
    double moduleMm = 10 * kMmPerMil;
    double ratio = 3.0;
    int dpi = kDefaultDpi;
};

/// The file types Save as... offers, as file-dialog filters: "PNG (*.png)" and the like.
extern const QStringList kSaveFilters;

/// The dialogs behind Print... and Save as.... Tests replace them with stand-ins.
class PrintDialogs {
  public:
    virtual ~PrintDialogs() = default;
    /// Shows the module-and-ratio dialog starting from *choice; false when cancelled (then
    /// *choice is unchanged). What comes back lies in the ranges of print_geometry.h.
    virtual bool AskPrintChoice(QWidget* parent, PrintChoice* choice) = 0;
    /// Shows the print preview; paint draws a page on the printer it is given. Returns when
    /// the preview is closed, printed or not.
    virtual void ShowPrintPreview(QWidget* parent, const std::function<void(QPrinter*)>& paint) = 0;
    /// Asks for the file to save to, offering kSaveFilters; empty when cancelled. The
    /// filter the user chose (one of kSaveFilters) goes to *chosenFilter. Asks nothing
    /// about a file that exists already.
    virtual QString AskSavePath(QWidget* parent, const QString& title, QString* chosenFilter) = 0;
    /// Asks whether the file at path, which exists, may be replaced; true for yes.
    virtual bool AskReplace(QWidget* parent, const QString& path) = 0;
};

/// A small Qt dialog, QPrintPreviewDialog and QFileDialog.
class QtPrintDialogs : public PrintDialogs {
  public:
    bool AskPrintChoice(QWidget* parent, PrintChoice* choice) override;
    void ShowPrintPreview(QWidget* parent, const std::function<void(QPrinter*)>& paint) override;
    QString AskSavePath(QWidget* parent, const QString& title, QString* chosenFilter) override;
    bool AskReplace(QWidget* parent, const QString& path) override;
};

}  // namespace tarvelon
