#pragma once

#include <QString>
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
    /// Asks for the file to save to; empty when cancelled.
    virtual QString AskSavePath(QWidget* parent, const QString& title) = 0;
};

/// A small Qt dialog, QPrintPreviewDialog and QFileDialog.
class QtPrintDialogs : public PrintDialogs {
  public:
    bool AskPrintChoice(QWidget* parent, PrintChoice* choice) override;
    void ShowPrintPreview(QWidget* parent, const std::function<void(QPrinter*)>& paint) override;
    QString AskSavePath(QWidget* parent, const QString& title) override;
};

}  // namespace tarvelon
