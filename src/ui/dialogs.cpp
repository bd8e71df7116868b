#include "ui/dialogs.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

namespace tarvelon {

QString QtFileDialog::ShowOpen(QWidget* parent, const QString& title) {
    return QFileDialog::getOpenFileName(parent, title);
}

std::optional<QString> QtPasswordDialog::Ask(QWidget* parent, const QString& title,
                                             const QString& label) {
    bool ok = false;
    QString password = QInputDialog::getText(parent, title, label, QLineEdit::Password, {}, &ok);
    if (!ok) return std::nullopt;
    return password;
}

void QtMessageBox::Show(QWidget* parent, const QString& text, const QString& title) {
    // Qt breaks lines at LF; a CR left in front of it would show as a stray glyph.
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QMessageBox box(QMessageBox::NoIcon, title, shown, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Ok);
    box.exec();
}

}  // namespace tarvelon
