#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "ui/dialogs.h"
#include "ui/frm_bar_maker.h"
#include "ui/picture_box.h"

namespace tarvelon::testing {

// What the stand-in dialogs were asked, and what the file dialog answers.
struct DialogLog {
    QString nextFileName;
    QStringList openTitles;
    struct Message {
        QString text;
        QString title;
    };
    std::vector<Message> messages;
    /// The password dialog's answers in turn, nullopt a cancel; cancels once they run out.
    std::deque<std::optional<QString>> passwords;
    QStringList passwordLabels;  ///< what the password dialog was asked, in turn
    QStringList passwordTitles;
};

class LoggedFileDialog : public FileDialog {
  public:
    explicit LoggedFileDialog(DialogLog& log) : m_log(log) {}
    QString ShowOpen(QWidget*, const QString& title) override {
        m_log.openTitles << title;
        return m_log.nextFileName;
    }

  private:
    DialogLog& m_log;
};

class LoggedMessageBox : public MessageBox {
  public:
    explicit LoggedMessageBox(DialogLog& log) : m_log(log) {}
    void Show(QWidget*, const QString& text, const QString& title) override {
        m_log.messages.push_back({text, title});
    }

  private:
    DialogLog& m_log;
};

class LoggedPasswordDialog : public PasswordDialog {
  public:
    explicit LoggedPasswordDialog(DialogLog& log) : m_log(log) {}
    std::optional<QString> Ask(QWidget*, const QString& title, const QString& label) override {
        m_log.passwordTitles << title;
        m_log.passwordLabels << label;
        if (m_log.passwords.empty()) return std::nullopt;
        // A missing answer is a cancelled dialog.
        const bool answered = m_log.passwords.front().has_value();
        const QString answer = m_log.passwords.front().value_or(QString());
        m_log.passwords.pop_front();
        if (!answered) return std::nullopt;
        return answer;
    }

  private:
    DialogLog& m_log;
};

// A window with stand-in dialogs and a folder for the pictures a test writes.
class WindowTest : public ::testing::Test {
  protected:
    WindowTest() {
        m_window.SetFileDialog(std::make_unique<LoggedFileDialog>(m_log));
        m_window.SetMessageBox(std::make_unique<LoggedMessageBox>(m_log));
        m_window.SetPasswordDialog(std::make_unique<LoggedPasswordDialog>(m_log));
    }

    void ShowActive() {
        m_window.show();
        m_window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_window));
    }

    const QImageCanvas& Canvas() const { return m_window.Picture1->Surface(); }

    // A press at canvas pixel (x, y), measured inside the border.
    void PressCanvas(int x, int y, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mousePress(m_window.Picture1, button, {},
                          QPoint(x, y) + m_window.Picture1->contentsRect().topLeft());
    }

    QString Save(const QImage& picture, const QString& name) {
        const QString path = m_dir.filePath(name);
        EXPECT_TRUE(picture.save(path)) << path.toStdString();
        return path;
    }

    // Declared before the window, which holds the stand-ins that refer to it.
    DialogLog m_log;
    FrmBarMaker m_window;
    QTemporaryDir m_dir;
};

// The same pixels, compared one by one so that a failure names the first difference.
inline void ExpectSamePixels(const QImage& actual, const QImage& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    const QImage a = actual.convertToFormat(QImage::Format_RGB32);
    const QImage e = expected.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < e.height(); ++y) {
        for (int x = 0; x < e.width(); ++x) {
            ASSERT_EQ(a.pixel(x, y), e.pixel(x, y)) << "at " << x << "," << y;
        }
    }
}

// A picture whose neighbouring pixels differ strongly in colour, so that a shift by one
// pixel, or a blend of two, shows.
inline QImage SpeckledPicture(QSize sizePx) {
    QImage picture(sizePx, QImage::Format_RGB32);
    for (int y = 0; y < sizePx.height(); ++y) {
        for (int x = 0; x < sizePx.width(); ++x) {
            picture.setPixel(x, y, qRgb((x * 97) % 256, (y * 61) % 256, ((x + 3 * y) * 37) % 256));
        }
    }
    return picture;
}

}  // namespace tarvelon::testing
