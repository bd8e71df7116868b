#pragma once

#include <QString>
#include <optional>

class QWidget;

namespace tarvelon {

/// The file-open dialog behind CD1. Tests replace it with one that returns a path.
class FileDialog {
  public:
    virtual ~FileDialog() = default;
    /// Shows a modal file-open dialog with the given title and no file-type filter; returns
    /// the full path of the chosen file, or an empty string when the user cancelled.
    virtual QString ShowOpen(QWidget* parent, const QString& title) = 0;
};

/// A modal message box with one OK button and no icon. Tests replace it with one that
/// records what it was asked to show.
class MessageBox {
  public:
    virtual ~MessageBox() = default;
    /// Shows text under title and returns when the user has closed the box. Line breaks in
    /// text may be CR LF or LF.
    virtual void Show(QWidget* parent, const QString& text, const QString& title) = 0;
};

/// The password dialog for an encrypted document. Tests replace it with one that answers
/// from a list.
class PasswordDialog {
  public:
    virtual ~PasswordDialog() = default;
    /// Asks for a password under title with label, not showing what is typed; nullopt when
    /// the user cancelled.
    virtual std::optional<QString> Ask(QWidget* parent, const QString& title,
                                       const QString& label) = 0;
};

/// The platform's file-open dialog.
class QtFileDialog : public FileDialog {
  public:
    QString ShowOpen(QWidget* parent, const QString& title) override;
};

/// QInputDialog in password echo mode.
class QtPasswordDialog : public PasswordDialog {
  public:
    std::optional<QString> Ask(QWidget* parent, const QString& title,
                               const QString& label) override;
};

/// QMessageBox.
class QtMessageBox : public MessageBox {
  public:
    void Show(QWidget* parent, const QString& text, const QString& title) override;
};

}  // namespace tarvelon
