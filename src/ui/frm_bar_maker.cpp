#include "ui/frm_bar_maker.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <cassert>
#include <limits>

#include "canvas/qt_text.h"
#include "reader/read_barcode.h"
#include "ui/app_icon.h"
#include "ui/dialogs.h"
#include "ui/picture_box.h"
#include "ui/units.h"

#ifndef TARVELON_HOME_PAGE
#error "TARVELON_HOME_PAGE must name the project's home page"
#endif

namespace tarvelon {
namespace {

// The client area as designed: 6300 x 3300 twips.
constexpr int kClientWidthTwips = 6300;
constexpr int kClientHeightTwips = 3300;
// After a picture is opened the window's outer box reaches this far past the canvas.
constexpr int kOpenExtraWidthTwips = 350;
constexpr int kOpenExtraHeightTwips = 600;

QLabel* NewLabel(QWidget* parent, const QString& text, QRect box) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(box);
    return label;
}

QPushButton* NewButton(QWidget* parent, const QString& text, QRect box) {
    auto* button = new QPushButton(text, parent);
    // Neither Enter nor Esc presses a button of this window.
    button->setAutoDefault(false);
    button->setDefault(false);
    button->setGeometry(box);
    return button;
}

QCheckBox* NewCheckBox(QWidget* parent, const QString& text, QRect box, bool checked,
                       const QString& toolTip) {
    auto* check = new QCheckBox(text, parent);
    check->setGeometry(box);
    check->setChecked(checked);
    check->setToolTip(toolTip);
    return check;
}

QString Reason(const LoadedPicture& failure) {
    switch (failure.error) {
        case PictureError::Missing:
            return QStringLiteral("文件不存在");
        case PictureError::IsDirectory:
            return QStringLiteral("这是一个文件夹，不是图片文件");
        case PictureError::Unreadable:
            return QStringLiteral("文件无法读取（没有读取权限或读取出错）");
        case PictureError::NotAPicture:
            return QStringLiteral("文件不是图片，或者是不支持的图片格式");
        case PictureError::TooLarge:
            return QStringLiteral(
                       "图片太大（%1 像素），最多只能打开 %2 像素、每边不超过 %3 像素的图片")
                .arg(failure.detail.isEmpty() ? QStringLiteral("?") : failure.detail)
                .arg(kMaxPicturePixels)
                .arg(kMaxPictureSidePx);
        case PictureError::Corrupt:
            return QStringLiteral("图片文件已损坏或不完整");
        case PictureError::None:
            break;
    }
    assert(false && "OpenFailureText needs a failure");
    return {};
}

}  // namespace

const QString FrmBarMaker::kCaption = QStringLiteral("Tarvelon");
const QString FrmBarMaker::kOpenTitle = QStringLiteral("请选择一个Bmp格式的图片");
const QString FrmBarMaker::kAboutTitle = QStringLiteral("关于程序");

QString FrmBarMaker::AboutText() {
    return QStringLiteral("Tarvelon\r\n\r\n网址：") + QStringLiteral(TARVELON_HOME_PAGE);
}

QString FrmBarMaker::OpenFailureText(const QString& path, const LoadedPicture& failure) {
    return QStringLiteral("无法打开图片“%1”：%2。")
        .arg(QDir::toNativeSeparators(path), Reason(failure));
}

FrmBarMaker::FrmBarMaker(QWidget* parent)
    : QWidget(parent),
      CD1(std::make_unique<QtFileDialog>()),
      m_messageBox(std::make_unique<QtMessageBox>()) {
    setWindowTitle(kCaption);
    setWindowIcon(AppIcon());
    CreateControls();
    SetTabOrder();
    SetStacking();
    Connect();
    resize(TwipsToPx(kClientWidthTwips), TwipsToPx(kClientHeightTwips));
    CentreOnScreen();
    Text1->setFocus();
}

FrmBarMaker::~FrmBarMaker() = default;

void FrmBarMaker::SetFileDialog(std::unique_ptr<FileDialog> dialog) {
    assert(dialog);
    CD1 = std::move(dialog);
}

void FrmBarMaker::SetMessageBox(std::unique_ptr<MessageBox> box) {
    assert(box);
    m_messageBox = std::move(box);
}

void FrmBarMaker::CreateControls() {
    // Places and sizes in twips, as designed; containers are the window or a frame.
    Text1 = new QLineEdit(this);
    Text1->setGeometry(TwipsRect(1320, 135, 2415, 285));
    Text1->setMaxLength(std::numeric_limits<int>::max());

    Command1 = NewButton(this, QStringLiteral("复制到剪切板"), TwipsRect(90, 2880, 1455, 375));
    Label1[0] = NewLabel(this, QStringLiteral("输入条码数据:"), TwipsRect(60, 195, 1455, 255));

    Frame1[0] = new QGroupBox(QStringLiteral("设置"), this);
    Frame1[0]->setGeometry(TwipsRect(105, 495, 1755, 1215));
    Check1[0] = NewCheckBox(Frame1[0], QStringLiteral("印刷优化"), TwipsRect(120, 360, 1515, 195),
                            true, QStringLiteral("Increases spacing"));
    Check1[1] = NewCheckBox(Frame1[0], QStringLiteral("添加标志"), TwipsRect(120, 600, 1545, 195),
                            true, QStringLiteral("Human readable"));
    Check1[2] =
        NewCheckBox(Frame1[0], QStringLiteral("添加校验字符"), TwipsRect(120, 840, 1575, 195),
                    false, QStringLiteral("Not commonly used"));

    Picture1 = new PictureBox(this);
    Picture1->move(TwipsRect(120, 1770, 0, 0).topLeft());

    Frame1[1] = new QGroupBox(QStringLiteral("读取到的条形码的值:"), this);
    Frame1[1]->setGeometry(TwipsRect(2115, 750, 4095, 735));
    Label2 = NewLabel(Frame1[1], QString(), TwipsRect(225, 300, 3420, 240));

    Command2 = NewButton(this, QStringLiteral("打开条码图片"), TwipsRect(2100, 2880, 1365, 360));
    Command3 = NewButton(this, QStringLiteral("退出(&Q)"), TwipsRect(5190, 2895, 1065, 345));

    Label3 = NewLabel(this, QStringLiteral("识别条码时,请把鼠标移动到bmp图像的前面单击!"),
                      TwipsRect(4020, 240, 2235, 435));
    Label3->setWordWrap(true);
    Label3->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette red = Label3->palette();
    red.setColor(QPalette::WindowText, QColor(255, 0, 0));
    Label3->setPalette(red);

    Command4 = NewButton(this, QStringLiteral("关于"), TwipsRect(3810, 2895, 1065, 345));
}

void FrmBarMaker::SetTabOrder() {
    const QWidget* order[] = {Text1,     Command1, Check1[0], Picture1, Check1[2],
                              Check1[1], Command2, Command3,  Command4};
    for (std::size_t i = 0; i + 1 < std::size(order); ++i) {
        QWidget::setTabOrder(const_cast<QWidget*>(order[i]), const_cast<QWidget*>(order[i + 1]));
    }
}

void FrmBarMaker::SetStacking() {
    // Back to front: each raise() puts the control above those raised before it. The labels
    // lie behind everything, on the surface of their container.
    QWidget* backToFront[] = {Label1[0], Label3,    Picture1, Text1,    Command1,
                              Frame1[0], Frame1[1], Command2, Command3, Command4};
    for (QWidget* control : backToFront) control->raise();
    for (QWidget* check : {Check1[0], Check1[2], Check1[1]}) check->raise();
}

void FrmBarMaker::Connect() {
    connect(Text1, &QLineEdit::textChanged, this, &FrmBarMaker::Text1_Change);
    for (int index = 0; index < int(Check1.size()); ++index) {
        connect(Check1[index], &QCheckBox::clicked, this, [this, index] { Check1_Click(index); });
    }
    connect(Command1, &QPushButton::clicked, this, &FrmBarMaker::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &FrmBarMaker::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &FrmBarMaker::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &FrmBarMaker::Command4_Click);
    connect(Picture1, &PictureBox::MouseDown, this, &FrmBarMaker::Picture1_MouseDown);
}

void FrmBarMaker::CentreOnScreen() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    setGeometry(
        QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), screen->availableGeometry()));
}

void FrmBarMaker::SetOuterSizeTwips(double widthTwips, double heightTwips) {
    // The outer box includes the frame and title bar; resize() sets the client area.
    const QSize frame = frameGeometry().size() - geometry().size();
    resize(TwipsToPx(widthTwips) - frame.width(), TwipsToPx(heightTwips) - frame.height());
}

BarOptions FrmBarMaker::Options() const {
    return BarOptions{Check1[0]->isChecked() ? 1 : 0, Check1[1]->isChecked() ? 1 : 0,
                      Check1[2]->isChecked() ? 1 : 0};
}

bool FrmBarMaker::OpenPicture(const QString& path) {
    const LoadedPicture loaded = LoadPicture(path);
    if (!loaded.ok()) {
        m_messageBox->Show(this, OpenFailureText(path, loaded), kCaption);
        return false;
    }
    Picture1->SetPicture(loaded.picture);
    Picture1->SetScaleMode(PictureBox::kScaleModePixels);
    SetOuterSizeTwips(Picture1->WidthTwips() + kOpenExtraWidthTwips,
                      Picture1->TopTwips() + Picture1->HeightTwips() + kOpenExtraHeightTwips);
    return true;
}

void FrmBarMaker::Redraw() {
    DrawBarcode(Picture1->Surface(), ToU16(Text1->text()), Options(), QtUpperCaseUnit);
    Picture1->update();
}

void FrmBarMaker::Text1_Change() { Redraw(); }

void FrmBarMaker::Check1_Click(int) { Redraw(); }

void FrmBarMaker::Command1_Click() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setImage(Picture1->Image());
}

void FrmBarMaker::Command2_Click() {
    const QString fileName = CD1->ShowOpen(this, kOpenTitle);
    if (fileName.isEmpty()) return;
    OpenPicture(fileName);
}

void FrmBarMaker::Command3_Click() { close(); }

void FrmBarMaker::Command4_Click() { m_messageBox->Show(this, AboutText(), kAboutTitle); }

void FrmBarMaker::Picture1_MouseDown(Qt::MouseButton, Qt::KeyboardModifiers, float x, float y) {
    const std::u16string read =
        ReadBarcode(Picture1->Surface(), RoundHalfToEven(x), RoundHalfToEven(y), 1, 3);
    Label2->setText(ToQString(read));
}

void FrmBarMaker::resizeEvent(QResizeEvent*) {
    // Nothing follows the window's size: the controls keep their design places.
}

}  // namespace tarvelon
