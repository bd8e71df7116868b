#pragma once

#include <QWidget>
#include <array>
#include <memory>

#include "canvas/picture_loader.h"
#include "render/draw_barcode.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tarvelon {

class FileDialog;
class MessageBox;
class PictureBox;

/// The main window: type data to draw its Code 39 symbol on Picture1, open a picture and
/// press a mouse button left of its bars to read it into Label2.
class FrmBarMaker : public QWidget {
    Q_OBJECT

  public:
    /// Caption, dialog titles and texts the window shows.
    static const QString kCaption;
    static const QString kOpenTitle;
    static const QString kAboutTitle;
    /// The About box's text: the product name, an empty line and the home page.
    static QString AboutText();

    explicit FrmBarMaker(QWidget* parent = nullptr);
    ~FrmBarMaker() override;

    /// Replaces the file-open dialog CD1; the window owns it. Precondition: not null.
    void SetFileDialog(std::unique_ptr<FileDialog> dialog);
    /// Replaces the message box used for About and for failures; the window owns it.
    /// Precondition: not null.
    void SetMessageBox(std::unique_ptr<MessageBox> box);

    /// Loads the picture at path into Picture1 and sizes the window around the canvas.
    /// When the file cannot be loaded, a message names it and the reason, nothing changes
    /// and false comes back.
    bool OpenPicture(const QString& path);

    /// The message shown when the picture at path could not be loaded: it names the file and
    /// the reason of failure, in Chinese. Precondition: failure is not ok().
    static QString OpenFailureText(const QString& path, const LoadedPicture& failure);

    /// The options as the check boxes stand now.
    BarOptions Options() const;

    // The controls, by their design names; the window owns them all.
    QLineEdit* Text1 = nullptr;
    std::array<QLabel*, 1> Label1{};
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    std::array<QGroupBox*, 2> Frame1{};
    std::array<QCheckBox*, 3> Check1{};
    PictureBox* Picture1 = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;
    QPushButton* Command3 = nullptr;
    QPushButton* Command4 = nullptr;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void CreateControls();
    void SetTabOrder();
    void SetStacking();
    void Connect();
    void CentreOnScreen();
    void SetOuterSizeTwips(double widthTwips, double heightTwips);

    void Text1_Change();
    void Check1_Click(int index);
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void Picture1_MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, float x,
                            float y);
    void Redraw();

    std::unique_ptr<FileDialog> CD1;
    std::unique_ptr<MessageBox> m_messageBox;
};

}  // namespace tarvelon
