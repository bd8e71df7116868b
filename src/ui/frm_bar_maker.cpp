/*
 * Runs the window that draws a Code 39 barcode from typed text and reads barcodes out of the
 * canvas, be it a drawing, a picture or a document page. Text and option changes lead to Redraw,
 * while opened, pasted and dropped content ends in ShowPicture. Scans and page renders run in the
 * Qt Concurrent pool; their watchers report back on the window's thread, where a result is dropped
 * if the canvas, the press or the document has changed meanwhile. This rests on CanvasChanged
 * being called after each change to the canvas's image, since it moves the counter that such
 * results are checked against.
 */
#include "ui/frm_bar_maker.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLineF>
#include <QMenu>
#include <QMimeData>
#include <QPolygonF>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QStyle>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>

#include "canvas/document_pages.h"
#include "canvas/luma_picture.h"
#include "canvas/qt_text.h"
#include "lang/error_kinds.h"
#include "reader/decode_row.h"
#include "reader/read_barcode.h"
#include "read/read_picture.h"
#include "ui/app_icon.h"
#include "ui/dialogs.h"
#include "ui/drawing_canvas.h"
#include "ui/picture_box.h"
#include "ui/picture_data.h"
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
// The canvas's box at its design size, its border included: 6135 x 1000 twips.
constexpr QSize kDesignBoxPx = TwipsRect(0, 0, 6135, 1000).size();
// A press's background read looks first at this many rows above and below the pressed row
// (or a sixteenth of the picture's height, if that is more), then at the whole picture.
constexpr int kPressBandRows = 60;

QLabel* NewLabel(QWidget* parent, const QString& text, QRect box) {
    auto* label = new QLabel(text, parent);
    // Label2 shows data read out of pictures. As plain text, data with angle brackets in it
    // appears as it was read and is not taken for markup.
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

// The shortcut works wherever the focus is in the window, unless the focused widget claims the key
// first. It takes effect only once the action has been added to a widget, which is up to the
// caller.
QAction* NewAction(QWidget* window, const QString& text, QKeySequence shortcut) {
    auto* action = new QAction(text, window);
    action->setShortcut(shortcut);
    action->setShortcutContext(Qt::WindowShortcut);
    return action;
}

bool IsCtrlV(const QKeyEvent& key) {
    // The whole combination must match, so Ctrl+Shift+V is not taken for a paste.
    return key.keyCombination() == QKeyCombination(Qt::ControlModifier, Qt::Key_V);
}

// Files or a picture: what a drop or a paste can open.
bool CarriesPicture(const QMimeData* data) {
    // Null data counts as nothing to open, so callers may pass on what an event or the clipboard
    // gives them without a check of their own.
    return data && (!PictureFiles(*data).isEmpty() || HasPictureData(*data) ||
                    !DocumentFormats(*data).isEmpty());
}

QString Reason(const LoadedPicture& failure) {
    switch (failure.error) {
        case PictureError::Missing:
            return QCoreApplication::translate("window", "文件不存在");
        case PictureError::IsDirectory:
            return QCoreApplication::translate("window", "这是一个文件夹，不是图片文件");
        case PictureError::Unreadable:
            return QCoreApplication::translate("window", "文件无法读取（没有读取权限或读取出错）");
        case PictureError::NotAPicture:
            return QCoreApplication::translate("window", "文件不是图片，或者是不支持的图片格式");
        case PictureError::TooLarge:
            // Chained arg calls each fill the lowest marker still left, so the order must stay:
            // the picture's size, the pixel limit, the side limit. A question mark stands in when
            // the failure carries no size.
            return QCoreApplication::translate(
                       "window",
                       "图片太大（%1 像素），最多只能打开 %2 像素、每边不超过 %3 像素的图片")
                .arg(failure.detail.isEmpty() ? QStringLiteral("?") : failure.detail)
                .arg(kMaxPicturePixels)
                .arg(kMaxPictureSidePx);
        case PictureError::Corrupt:
        case PictureError::TooComplex:
            return QCoreApplication::translate("window", "图片文件已损坏或不完整");
        case PictureError::None:
            break;
    }
    // Reached only for None. Where asserts are compiled out the reason is then empty.
    assert(false && "OpenFailureText needs a failure");
    return {};
}

}  // namespace

const QString FrmBarMaker::kCaption = QStringLiteral("Tarvelon");
// Static objects are set up before main, when no translator can be installed yet. The marked texts
// therefore stay in their source language here and go through WindowText at the moment they are
// shown.
const QString FrmBarMaker::kOpenTitle =
    QString::fromUtf8(QT_TRANSLATE_NOOP("window", "请选择一个Bmp格式的图片"));
const QString FrmBarMaker::kAboutTitle = QString::fromUtf8(QT_TRANSLATE_NOOP("window", "关于程序"));
const QString FrmBarMaker::kClipboardPicture =
    QString::fromUtf8(QT_TRANSLATE_NOOP("window", "剪贴板中的图片"));
const QString FrmBarMaker::kDroppedPicture =
    QString::fromUtf8(QT_TRANSLATE_NOOP("window", "拖放的图片"));
const QString FrmBarMaker::kSymbolSeparator = QStringLiteral("  |  ");

int FrmBarMaker::MaxDrawnDataLength(const BarOptions& options) {
    // The last bar of N symbol characters lies at 20 + N (16 + 5 P) - P - 2; with the
    // quiet zone after it the canvas may be no wider than kMaxDrawingWidthPx.
    const int p = options.PrintOptimize;
    // The width formula solved for N. Integer division drops a character that would only partly
    // fit. A symbol character takes 21 pixels with PrintOptimize 1 and 16 with 0, so the option
    // lowers the number that fits.
    const int symbolChars = (kMaxDrawingWidthPx - 20 - kQuietZonePx + 1 + p) / (16 + 5 * p);
    // The start and stop characters take two places and the check character, if chosen, a third:
    // room for 20 symbol characters leaves 17 for data with the check and 18 without.
    return symbolChars - 2 - options.CheckChar;
}

QString FrmBarMaker::TooWideText(qsizetype dataLength, const BarOptions& options) {
    const int most = MaxDrawnDataLength(options);
    if (dataLength > most) {
        return QCoreApplication::translate("window",
                                           "条码太长: 数据有 %1 个字符, 在这些设置下最多 %2 个")
            .arg(dataLength)
            .arg(most);
    }
    // Reached when the number of characters is within the limit: then the line printed under the
    // bars is what reaches too far, and a count of data characters would explain nothing.
    return QCoreApplication::translate("window",
                                       "条码太长: 条码下面的文字超过画布的最大宽度 %1 像素")
        .arg(kMaxDrawingWidthPx);
}

QString FrmBarMaker::AboutText() {
    return QStringLiteral("Tarvelon\r\n\r\n") + QCoreApplication::translate("window", "网址：") +
           QStringLiteral(TARVELON_HOME_PAGE);
}

QString FrmBarMaker::OpenFailureText(const QString& path, const LoadedPicture& failure) {
    // Both values go in with a single arg call, so a percent sign followed by a digit in the path
    // stays as it is. With two chained calls the second could replace it.
    return QCoreApplication::translate("window", "无法打开图片“%1”：%2。")
        .arg(QDir::toNativeSeparators(path), Reason(failure));
}

FrmBarMaker::FrmBarMaker(QWidget* parent)
    : QWidget(parent),
      CD1(std::make_unique<QtFileDialog>()),
      m_messageBox(std::make_unique<QtMessageBox>()),
      m_passwordDialog(std::make_unique<QtPasswordDialog>()) {
    setWindowTitle(kCaption);
    setWindowIcon(AppIcon());
    // Comes first because the steps below use the controls it makes: CreateActions adds actions to
    // Picture1, and the tab order, stacking and connections all take the pointers. Further down,
    // CentreOnScreen needs the size that resize has just set.
    CreateControls();
    CreateActions();
    SetAccessibleTexts();
    SetTabOrder();
    SetStacking();
    Connect();
    resize(TwipsToPx(kClientWidthTwips), TwipsToPx(kClientHeightTwips));
    CentreOnScreen();
    UpdateCanvasLimit();
    Text1->setFocus();
}

FrmBarMaker::~FrmBarMaker() {
    // Reads of this window's presses still waiting in the pool need not run.
    m_latestPress->store(kNoRead);
}

// Takes ownership and replaces the platform's dialog. The dialog must not be null, because
// Command2_Click calls it without a check; the same goes for the two setters below and their
// callers.
void FrmBarMaker::SetFileDialog(std::unique_ptr<FileDialog> dialog) {
    assert(dialog);
    CD1 = std::move(dialog);
}

void FrmBarMaker::SetMessageBox(std::unique_ptr<MessageBox> box) {
    assert(box);
    m_messageBox = std::move(box);
}

void FrmBarMaker::SetPasswordDialog(std::unique_ptr<PasswordDialog> dialog) {
    assert(dialog);
    m_passwordDialog = std::move(dialog);
}

// Each control gets the window or a frame as its parent, so Qt deletes it along with that parent.
// Controls inside a frame are placed from the frame's own corner, not from the window's.
void FrmBarMaker::CreateControls() {
    // Places and sizes in twips, as designed; containers are the window or a frame.
    Text1 = new QLineEdit(this);
    Text1->setGeometry(TwipsRect(1320, 135, 2415, 285));
    // QLineEdit stops at 32767 characters by default. With the limit raised, data that is too long
    // reaches Redraw, which puts the reason on the canvas instead of dropping the end of the data.
    Text1->setMaxLength(std::numeric_limits<int>::max());

    Command1 = NewButton(this, QCoreApplication::translate("window", "复制到剪切板"),
                         TwipsRect(90, 2880, 1455, 375));
    Label1[0] = NewLabel(this, QCoreApplication::translate("window", "输入条码数据:"),
                         TwipsRect(60, 195, 1455, 255));

    Frame1[0] = new QGroupBox(QCoreApplication::translate("window", "设置"), this);
    Frame1[0]->setGeometry(TwipsRect(105, 495, 1755, 1215));
    Check1[0] = NewCheckBox(Frame1[0], QCoreApplication::translate("window", "印刷优化"),
                            TwipsRect(120, 360, 1515, 195), true,
                            QCoreApplication::translate("window", "Increases spacing"));
    Check1[1] = NewCheckBox(Frame1[0], QCoreApplication::translate("window", "添加标志"),
                            TwipsRect(120, 600, 1545, 195), true,
                            QCoreApplication::translate("window", "Human readable"));
    Check1[2] = NewCheckBox(Frame1[0], QCoreApplication::translate("window", "添加校验字符"),
                            TwipsRect(120, 840, 1575, 195), false,
                            QCoreApplication::translate("window", "Not commonly used"));

    Picture1 = new PictureBox(this);
    // Only the corner of this rectangle is used. The box's size is not set here, as it changes
    // with the canvas and its zoom; FitWindowToCanvas and ShowPicture fit the window to it.
    Picture1->move(TwipsRect(120, 1770, 0, 0).topLeft());

    Frame1[1] = new QGroupBox(QCoreApplication::translate("window", "读取到的条形码的值:"), this);
    Frame1[1]->setGeometry(TwipsRect(2115, 750, 4095, 735));
    Label2 = NewLabel(Frame1[1], QString(), TwipsRect(225, 300, 3420, 240));
    // The result can be selected and copied; a click gives it the focus, Tab does not.
    Label2->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);

    Command2 = NewButton(this, QCoreApplication::translate("window", "打开条码图片"),
                         TwipsRect(2100, 2880, 1365, 360));
    // The ampersand before Q makes Alt+Q press this button, which is the key that its accessible
    // description names.
    Command3 = NewButton(this, QCoreApplication::translate("window", "退出(&Q)"),
                         TwipsRect(5190, 2895, 1065, 345));

    Label3 = NewLabel(
        this, QCoreApplication::translate("window", "识别条码时,请把鼠标移动到bmp图像的前面单击!"),
        TwipsRect(4020, 240, 2235, 435));
    Label3->setWordWrap(true);
    Label3->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette red = Label3->palette();
    red.setColor(QPalette::WindowText, QColor(255, 0, 0));
    Label3->setPalette(red);

    Command4 = NewButton(this, QCoreApplication::translate("window", "关于"),
                         TwipsRect(3810, 2895, 1065, 345));
}

void FrmBarMaker::CreateActions() {
    ActionOpen = NewAction(this, QCoreApplication::translate("window", "打开条码图片..."),
                           QKeySequence(Qt::CTRL | Qt::Key_O));
    ActionPaste = NewAction(this, QCoreApplication::translate("window", "粘贴图片"),
                            QKeySequence(Qt::CTRL | Qt::Key_V));
    ActionReadAll = NewAction(this, QCoreApplication::translate("window", "读取整个图片"),
                              QKeySequence(Qt::CTRL | Qt::Key_R));
    CreatePrintActions();
    ActionNew = NewAction(this, QCoreApplication::translate("window", "新建"),
                          QKeySequence(Qt::CTRL | Qt::Key_N));
    ActionCopyResult = NewAction(this, QCoreApplication::translate("window", "复制结果"),
                                 QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    ActionZoomIn = NewAction(this, QCoreApplication::translate("window", "放大"),
                             QKeySequence(Qt::CTRL | Qt::Key_Plus));
    // Ctrl+= too: on most keyboards + is Shift+=.
    ActionZoomIn->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    ActionZoomOut = NewAction(this, QCoreApplication::translate("window", "缩小"),
                              QKeySequence(Qt::CTRL | Qt::Key_Minus));
    ActionZoomReset = NewAction(this, QCoreApplication::translate("window", "实际大小 / 适合窗口"),
                                QKeySequence(Qt::CTRL | Qt::Key_0));
    CreateVariantMenu();
    // The list copies the pointers as they are now. ActionPrint, ActionSaveAs and VariantMenu are
    // not set in this method, so the two Create calls above have to come before it. The order here
    // is the order in the context menu.
    m_canvasMenu = {ActionNew,
                    ActionOpen,
                    ActionPaste,
                    ActionReadAll,
                    ActionCopyResult,
                    ActionZoomIn,
                    ActionZoomOut,
                    ActionZoomReset,
                    ActionPrint,
                    ActionSaveAs,
                    VariantMenu->menuAction()};
    addActions(m_canvasMenu);
    // Added to the window, the actions answer to their shortcuts; added to the canvas as well,
    // they form its right-click menu under the ActionsContextMenu policy.
    Picture1->addActions(m_canvasMenu);
    Picture1->setContextMenuPolicy(Qt::ActionsContextMenu);

    connect(ActionOpen, &QAction::triggered, this, &FrmBarMaker::Command2_Click);
    connect(ActionPaste, &QAction::triggered, this, &FrmBarMaker::PastePicture);
    connect(ActionReadAll, &QAction::triggered, this, &FrmBarMaker::ReadWholePicture);
    connect(ActionNew, &QAction::triggered, this, &FrmBarMaker::NewDrawing);
    connect(ActionCopyResult, &QAction::triggered, this, &FrmBarMaker::CopyResult);
    connect(ActionZoomIn, &QAction::triggered, Picture1, &PictureBox::ZoomIn);
    connect(ActionZoomOut, &QAction::triggered, Picture1, &PictureBox::ZoomOut);
    connect(ActionZoomReset, &QAction::triggered, this, &FrmBarMaker::ZoomReset);
    ActionPreviousPage = NewAction(this, QCoreApplication::translate("window", "上一页"),
                                   QKeySequence(Qt::Key_PageUp));
    ActionNextPage = NewAction(this, QCoreApplication::translate("window", "下一页"),
                               QKeySequence(Qt::Key_PageDown));
    for (QAction* page : {ActionPreviousPage, ActionNextPage}) {
        // UpdatePageBar enables both and CloseDocument disables them again. While disabled their
        // shortcuts are off, so PgUp and PgDn stay with the focused widget.
        page->setEnabled(false);
        addAction(page);
    }
    // ShowPage turns down an index outside the document, so the first and last page need no check
    // here. The step counts from the page on the canvas: a second PgDn while page 2 is still being
    // rendered asks for page 2 again, not for page 3.
    connect(ActionPreviousPage, &QAction::triggered, this, [this] { ShowPage(m_page - 1); });
    connect(ActionNextPage, &QAction::triggered, this, [this] { ShowPage(m_page + 1); });

    // Pictures dropped anywhere on the window open, the text box included; the text box
    // keeps Ctrl+V for text, and leaves it to ActionPaste when the clipboard holds none.
    setAcceptDrops(true);
    Text1->installEventFilter(this);
}

void FrmBarMaker::SetAccessibleTexts() {
    struct Row {
        QWidget* control;
        const char* name;
        const char* description;
    };
    const Row rows[] = {
        {this, QT_TRANSLATE_NOOP("window", "Tarvelon 条码工具"),
         QT_TRANSLATE_NOOP("window", "绘制 Code 39 条码，或读取图片中的 Code 39 条码")},
        {Text1, QT_TRANSLATE_NOOP("window", "条码数据"),
         QT_TRANSLATE_NOOP("window", "输入要绘制的条码数据，每次修改都会立即重新绘制条码")},
        {Label1[0], QT_TRANSLATE_NOOP("window", "输入条码数据"),
         QT_TRANSLATE_NOOP("window", "条码数据输入框的说明")},
        {Label3, QT_TRANSLATE_NOOP("window", "读取提示"),
         QT_TRANSLATE_NOOP("window", "识别条码时，请把鼠标移动到图像中条码的前面单击")},
        {Frame1[0], QT_TRANSLATE_NOOP("window", "设置"),
         QT_TRANSLATE_NOOP("window", "绘制条码的选项")},
        {Check1[0], QT_TRANSLATE_NOOP("window", "印刷优化"),
         QT_TRANSLATE_NOOP("window", "加宽条码的空白，弥补印刷时油墨的扩散")},
        {Check1[1], QT_TRANSLATE_NOOP("window", "添加标志"),
         QT_TRANSLATE_NOOP("window", "在条码下面印出条码数据")},
        {Check1[2], QT_TRANSLATE_NOOP("window", "添加校验字符"),
         QT_TRANSLATE_NOOP("window", "在条码数据后面添加模 43 校验字符（不常用）")},
        {Frame1[1], QT_TRANSLATE_NOOP("window", "读取到的条形码的值"),
         QT_TRANSLATE_NOOP("window", "最近一次读取条码的结果")},
        {Label2, QT_TRANSLATE_NOOP("window", "读取结果"),
         QT_TRANSLATE_NOOP("window", "读取到的条码数据，或者读取失败的原因")},
        {Picture1, QT_TRANSLATE_NOOP("window", "条码画布"),
         QT_TRANSLATE_NOOP(
             "window",
             "显示绘制的条码或打开的图片。在条码左边单击读取这一行；Ctrl+R 读取整个图片；"
             "右键菜单列出所有命令")},
        {Command1, QT_TRANSLATE_NOOP("window", "复制到剪切板"),
         QT_TRANSLATE_NOOP("window", "把画布上的图像作为图片复制到剪贴板")},
        {Command2, QT_TRANSLATE_NOOP("window", "打开条码图片"),
         QT_TRANSLATE_NOOP("window", "打开一个图片文件来读取其中的条码（Ctrl+O）")},
        {Command3, QT_TRANSLATE_NOOP("window", "退出"),
         QT_TRANSLATE_NOOP("window", "关闭窗口并退出程序（Alt+Q）")},
        {Command4, QT_TRANSLATE_NOOP("window", "关于"),
         QT_TRANSLATE_NOOP("window", "显示程序的名称和网址")},
    };
    for (const Row& row : rows) {
        // The table holds untranslated literals that QT_TRANSLATE_NOOP has only marked. The
        // context given here must be the one they were marked with, or the lookup finds nothing
        // and the source text is used.
        row.control->setAccessibleName(QCoreApplication::translate("window", row.name));
        row.control->setAccessibleDescription(
            QCoreApplication::translate("window", row.description));
    }
}

void FrmBarMaker::SetTabOrder() {
    const QWidget* order[] = {Text1,     Command1, Check1[0], Picture1, Check1[2],
                              Check1[1], Command2, Command3,  Command4};
    // setTabOrder links two widgets at a time, so the nine controls take eight calls, each
    // starting from the widget where the one before ended.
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
    // raise() orders a widget among its siblings only, so the check boxes are stacked within their
    // frame, apart from the list above.
    for (QWidget* check : {Check1[0], Check1[2], Check1[1]}) check->raise();
}

void FrmBarMaker::Connect() {
    connect(Text1, &QLineEdit::textChanged, this, &FrmBarMaker::Text1_Change);
    for (int index = 0; index < int(Check1.size()); ++index) {
        // clicked comes from the user's own action and not from setChecked, so code that sets a
        // box has to call Redraw itself. textChanged above is different: it also comes when code
        // sets the text.
        connect(Check1[index], &QCheckBox::clicked, this, [this, index] { Check1_Click(index); });
    }
    connect(Command1, &QPushButton::clicked, this, &FrmBarMaker::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &FrmBarMaker::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &FrmBarMaker::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &FrmBarMaker::Command4_Click);
    connect(Picture1, &PictureBox::MouseDown, this, &FrmBarMaker::Picture1_MouseDown);
    // However the canvas is zoomed (keys, Ctrl+wheel), the window follows its new size.
    connect(Picture1, &PictureBox::ZoomChanged, this, &FrmBarMaker::FitWindowToCanvas);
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
    // Until the window system has given the window a frame, both geometries agree and the frame
    // counts as zero, so the same call can make the outer box larger than asked before the window
    // is first shown.
    resize(TwipsToPx(widthTwips) - frame.width(), TwipsToPx(heightTwips) - frame.height());
}

void FrmBarMaker::UpdateCanvasLimit() {
    // The window around the canvas (its outer width the canvas's plus 350 twips, its outer
    // height down to the canvas's bottom plus 600 twips) stays within the screen's
    // available area; the canvas scrolls what does not fit.
    const QScreen* shown = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!shown) return;
    const QRect available = shown->availableGeometry();
    // What ShowPicture and FitWindowToCanvas add around the canvas is taken off the screen's size
    // here, so the largest canvas box still gives a window that fits the available area. Changing
    // the extra sizes in one place only would break this.
    Picture1->SetMaxOuterSize(
        QSize(available.width() - TwipsToPx(kOpenExtraWidthTwips),
              available.height() - Picture1->y() - TwipsToPx(kOpenExtraHeightTwips)));
}

void FrmBarMaker::KeepOnScreen() {
    const QScreen* shown = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!shown) return;
    const QRect available = shown->availableGeometry();
    const QRect outer = frameGeometry();
    QPoint corner = outer.topLeft();
    // QRect's right edge is the last column inside, hence the 1: on a screen whose columns run
    // from 0 to 1919, a window 800 wide moves to 1120 and covers 1120 to 1919.
    if (outer.right() > available.right()) corner.setX(available.right() - outer.width() + 1);
    if (outer.bottom() > available.bottom()) corner.setY(available.bottom() - outer.height() + 1);
    // These limits come last so that they win: a window larger than the screen runs over the right
    // and bottom edges, and its top-left corner stays in view.
    corner.setX(std::max(corner.x(), available.left()));
    corner.setY(std::max(corner.y(), available.top()));
    if (corner != outer.topLeft()) move(corner);
}

void FrmBarMaker::FitWindowToCanvas(QSize boxBefore) {
    // An unchanged box leaves the window alone, so typing does not undo a size the user has given
    // it.
    if (Picture1->size() == boxBefore) return;
    const double outerWidthTwips = Picture1->WidthTwips() + kOpenExtraWidthTwips;
    const double outerHeightTwips =
        Picture1->TopTwips() + Picture1->HeightTwips() + kOpenExtraHeightTwips;
    // A picture sets the window's size outright, smaller as well as larger. A drawing, handled
    // below, only makes the window grow and later gives the old size back.
    if (Picture1->HasPicture()) {
        SetOuterSizeTwips(outerWidthTwips, outerHeightTwips);
    } else if (Picture1->size() == kDesignBoxPx) {
        // Back to the design size: the window as it was before the drawing grew it.
        if (m_sizeBeforeGrowth.isValid()) resize(m_sizeBeforeGrowth);
        // An invalid size means that the window has not grown for a drawing. Clearing it lets the
        // next long drawing remember the size the window has then.
        m_sizeBeforeGrowth = QSize();
    } else {
        // A drawing larger than the design canvas: the window grows around it, as around a
        // picture, and never below the size it had.
        if (!m_sizeBeforeGrowth.isValid()) m_sizeBeforeGrowth = size();
        const QSize frame = frameGeometry().size() - geometry().size();
        // Measured against the size before the first growth, not the present one, so the window
        // also follows a drawing that gets shorter. If it was 420 wide and the drawing needs 600,
        // then 500, then 400, the window becomes 600, 500 and 420.
        resize(std::max(m_sizeBeforeGrowth.width(), TwipsToPx(outerWidthTwips) - frame.width()),
               std::max(m_sizeBeforeGrowth.height(), TwipsToPx(outerHeightTwips) - frame.height()));
    }
    KeepOnScreen();
}

void FrmBarMaker::ZoomReset() {
    // Back to 100 %; at 100 % already, to the zoom at which the whole canvas fits.
    const double fit = Picture1->FitZoom();
    // From 200 % this goes to 100 %. A second call goes to the fitting zoom if that is below 1,
    // say 0.4, and a third back to 100 %. A canvas that already fits is not enlarged.
    Picture1->SetZoom(Picture1->Zoom() == 1 && fit < 1 ? fit : 1.0);
}

BarOptions FrmBarMaker::Options() const {
    // The options are the numbers 1 and 0 because MaxDrawnDataLength calculates with them. They
    // fill BarOptions by position, so the three lines must keep the order of its fields.
    return BarOptions{Check1[0]->isChecked() ? 1 : 0, Check1[1]->isChecked() ? 1 : 0,
                      Check1[2]->isChecked() ? 1 : 0};
}

void FrmBarMaker::CreatePageBar() {
    // Made at the first document: until then the window holds the designed controls only.
    if (PageBar) return;
    PageBar = new QWidget(this);
    auto* layout = new QHBoxLayout(PageBar);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* caption = new QLabel(QCoreApplication::translate("window", "页:"), PageBar);
    PageSpin = new QSpinBox(PageBar);
    // Without tracking, valueChanged waits for Enter, a step or the loss of focus. Typing 12
    // therefore asks for page 12 and does not render page 1 on the way.
    PageSpin->setKeyboardTracking(false);
    PageSpin->installEventFilter(this);
    // The line edit inside the spin box is a widget of its own, whose events do not pass the spin
    // box's filter. eventFilter needs the page keys from both.
    if (auto* edit = PageSpin->findChild<QLineEdit*>()) edit->installEventFilter(this);
    PageCountLabel = new QLabel(PageBar);
    layout->addWidget(caption);
    layout->addWidget(PageSpin);
    layout->addWidget(PageCountLabel);
    caption->setAccessibleName(QCoreApplication::translate("window", "页码说明"));
    caption->setAccessibleDescription(QCoreApplication::translate("window", "文档的页码"));
    PageSpin->setAccessibleName(QCoreApplication::translate("window", "页码"));
    PageSpin->setAccessibleDescription(
        QCoreApplication::translate("window", "显示文档的这一页（PgUp 上一页，PgDn 下一页）"));
    if (auto* edit = PageSpin->findChild<QLineEdit*>()) {
        edit->setAccessibleName(QCoreApplication::translate("window", "页码输入"));
        edit->setAccessibleDescription(QCoreApplication::translate("window", "输入要显示的页码"));
    }
    PageCountLabel->setAccessibleName(QCoreApplication::translate("window", "总页数"));
    PageCountLabel->setAccessibleDescription(
        QCoreApplication::translate("window", "文档一共有多少页"));
    PageBar->setAccessibleName(QCoreApplication::translate("window", "页码栏"));
    PageBar->setAccessibleDescription(QCoreApplication::translate("window", "选择文档中显示的页"));
    PageBar->hide();
    // The spin box counts pages from 1, as the reader sees them, while ShowPage and m_page count
    // from 0.
    connect(PageSpin, &QSpinBox::valueChanged, this, [this](int page) { ShowPage(page - 1); });
}

void FrmBarMaker::PlacePageBar() {
    const QSize hint = PageBar->sizeHint();
    // Just under the canvas, in the room the window keeps below it; never over the buttons.
    int y = Picture1->geometry().bottom() + 4;
    const QRect buttons =
        Command1->geometry() | Command2->geometry() | Command3->geometry() | Command4->geometry();
    // Tests whether the bar's rows meet the buttons' rows. A bar 24 high at y 190 ends at 214;
    // with buttons from 192 to 216 it moves to 220. Below or wholly above the buttons it stays
    // where it is.
    if (y + hint.height() > buttons.top() && y <= buttons.bottom()) y = buttons.bottom() + 4;
    PageBar->setGeometry(Picture1->x(), y, hint.width(), hint.height());
    PageBar->show();
    PageBar->raise();
    // The window only grows here, by as much as the bar needs with 4 pixels below it. ShowPicture
    // sets the window's size for each page, so this has to be checked again after every turn.
    if (PageBar->geometry().bottom() + 4 > height())
        resize(width(), PageBar->geometry().bottom() + 4);
}

void FrmBarMaker::CloseDocument() {
    // A render that is still running holds its own pointer to the document, so the pages outlive
    // this reset until it ends. It then finds that m_document has changed and drops its page.
    m_document.reset();
    m_pageCount = 0;
    m_page = 0;
    // -1 stands for no page. The busy cursor of a dropped render is not restored here: the callers
    // go on to ShowPicture or Redraw, and CanvasChanged clears it there.
    m_renderingPage = -1;
    m_wantedPage = -1;
    if (PageBar) PageBar->hide();
    ActionPreviousPage->setEnabled(false);
    ActionNextPage->setEnabled(false);
}

// 0 for plain pictures and drawings, and also for a document of one page, because
// OpenDocumentBytes keeps a document only when it has more than one.
int FrmBarMaker::PageCount() const { return m_document ? m_pageCount : 0; }

// True means that the index was accepted, not that the page is on the canvas yet: a page that
// needs rendering appears later, and PageShown tells when the turn is over.
bool FrmBarMaker::ShowPage(int index) {
    if (!m_document || index < 0 || index >= m_pageCount) return false;
    if (IsTurningPage()) {
        // Only the latest wish is kept. Asking for pages 4, 7 and 9 during a render leads to page
        // 9 alone when it ends.
        m_wantedPage = index;
    } else if (index == m_page) {
        // Nothing to render, but the spin box may hold another number, and a caller waiting for
        // PageShown still gets it.
        UpdatePageBar();
        emit PageShown(m_page);
    } else {
        StartPageRender(index);
    }
    return true;
}

void FrmBarMaker::UpdatePageBar() {
    // Without the blocker, setValue would emit valueChanged and so call ShowPage from inside the
    // update.
    const QSignalBlocker blocker(PageSpin);
    PageSpin->setValue(m_page + 1);
    ActionPreviousPage->setEnabled(true);
    ActionNextPage->setEnabled(true);
    PlacePageBar();
}

void FrmBarMaker::StartPageRender(int index) {
    m_renderingPage = index;
    m_wantedPage = -1;
    Picture1->setCursor(Qt::BusyCursor);
    auto* watcher = new QFutureWatcher<LoadedPicture>(this);
    // Connected before the future is set below, so a render that ends at once is still reported.
    // With the window as context, nothing is called after the window has gone.
    connect(watcher, &QFutureWatcher<LoadedPicture>::finished, this,
            [this, watcher, document = m_document, index] {
                watcher->deleteLater();
                // The copy captured here keeps the old document alive, so a new one cannot get the
                // same address and pass for it.
                if (document != m_document) return;  // another picture or document since
                m_renderingPage = -1;
                Picture1->unsetCursor();
                const LoadedPicture page = watcher->result();
                if (page.ok()) {
                    m_page = index;
                    ShowPicture(page.picture);
                }
                // Comes after ShowPicture, since the bar sits under the canvas and the window's
                // size has just been set anew. After a failed render m_page is unchanged, so the
                // spin box goes back to the page still shown.
                UpdatePageBar();
                if (!page.ok()) {
                    m_messageBox->Show(
                        this,
                        QCoreApplication::translate("window", "无法显示文档的第 %1 页：%2。")
                            .arg(index + 1)
                            .arg(Reason(page) +
                                 (page.detail.isEmpty()
                                      ? QString()
                                      : QCoreApplication::translate("window", "（%1）")
                                            .arg(page.detail))),
                        kCaption);
                }
                // Read only after the message box has closed, because events are handled while it
                // is open. For the same reason the next line asks again whether there is still a
                // document.
                const int wanted = m_wantedPage;
                m_wantedPage = -1;
                // A wish for the page now shown needs no work, and one for the page just rendered
                // would only repeat the same result, a failure included. PageShown waits until the
                // last wanted page is done, so pages passed over on the way do not emit it.
                if (m_document && wanted >= 0 && wanted != m_page && wanted != index) {
                    StartPageRender(wanted);
                    return;
                }
                emit PageShown(m_page);
            });
    // The document is used by one thread at a time: turns wait for the page rendering.
    watcher->setFuture(
        QtConcurrent::run([document = m_document, index] { return document->LoadPage(index); }));
}

bool FrmBarMaker::OpenFile(const QString& path, QString* failure) {
    // A TIFF or a PDF by its first bytes, whatever its name; anything else is a picture.
    QFile file(path);
    // Missing paths, folders and files that do not open fail this test and go on to LoadPicture,
    // which then supplies the reason.
    if (QFileInfo(path).isFile() && file.open(QIODevice::ReadOnly) && IsDocument(file.read(1024))) {
        // Checked before readAll, so a file over the limit is never taken into memory. The shift
        // by 20 turns bytes into units of 1048576 for the message.
        if (file.size() > kMaxPictureFileBytes) {
            *failure = OpenFailureText(
                path, {QImage(), PictureError::TooLarge,
                       QStringLiteral("more than %1 MB").arg(kMaxPictureFileBytes >> 20)});
            return false;
        }
        // The look at the first bytes has moved the read position; without this the document would
        // lack its first 1024 bytes.
        file.seek(0);
        const QByteArray bytes = file.readAll();
        // readAll returns whatever it got before an error, so a short result is told from a
        // complete one only by the file's error state.
        if (file.error() != QFileDevice::NoError) {
            *failure =
                OpenFailureText(path, {QImage(), PictureError::Unreadable, file.errorString()});
            return false;
        }
        return OpenDocumentBytes(
            bytes,
            QCoreApplication::translate("window", "“%1”").arg(QDir::toNativeSeparators(path)),
            failure);
    }
    const LoadedPicture loaded = LoadPicture(path);
    if (!loaded.ok()) {
        *failure = OpenFailureText(path, loaded);
        return false;
    }
    // Only now, with the new picture loaded, is the old document let go. A failed open leaves the
    // canvas, the page and the document as they were.
    CloseDocument();
    ShowPicture(loaded.picture);
    return true;
}

bool FrmBarMaker::OpenDocumentBytes(const QByteArray& bytes, const QString& name,
                                    QString* failure) {
    OpenedDocumentPages opened = OpenDocumentPages(bytes);
    // An encrypted PDF asks for its password until one opens it or the user cancels; a
    // cancel leaves everything as it was, with no failure to show.
    for (bool asked = false; opened.encrypted || opened.wrongPassword; asked = true) {
        // asked is false in the first round only, so each later round says that the password was
        // wrong.
        const QString label =
            asked ? QCoreApplication::translate("window", "密码不正确。请重新输入文档%1的密码：")
                        .arg(name)
                  : QCoreApplication::translate("window", "文档%1已加密。请输入密码：").arg(name);
        const std::optional<QString> password = m_passwordDialog->Ask(
            this, QCoreApplication::translate("window", "输入密码"), label);
        if (!password) {
            // False with an empty failure is how the callers learn of a cancel: OpenPicture then
            // shows no message, and OpenPictureData stops without trying the next item.
            failure->clear();
            return false;
        }
        // toStdString gives the password as UTF-8. The document is opened anew from the same bytes
        // in each round.
        opened = OpenDocumentPages(bytes, password->toStdString());
    }
    if (!opened.pages) {
        *failure = QCoreApplication::translate("window",
                                               "无法打开文档%1：文件已损坏、不完整或者加密（%2）。")
                       .arg(name, opened.error);
        return false;
    }
    // The first page is rendered here, on the window's thread, before anything is replaced. A
    // document whose first page fails therefore leaves the present canvas in place.
    const LoadedPicture first = opened.pages->LoadPage(0);
    if (!first.ok()) {
        *failure =
            QCoreApplication::translate("window", "无法打开文档%1的第 1 页：%2。")
                .arg(name,
                     Reason(first) +
                         (first.detail.isEmpty()
                              ? QString()
                              : QCoreApplication::translate("window", "（%1）").arg(first.detail)));
        return false;
    }
    CloseDocument();
    ShowPicture(first.picture);
    // A document of one page is treated from here on as a plain picture, without a page bar. The
    // fields are filled after CloseDocument above, which would otherwise clear them; it has also
    // set m_page to 0, the page now shown.
    if (opened.pages->PageCount() > 1) {
        m_pageCount = opened.pages->PageCount();
        m_document = std::move(opened.pages);
        CreatePageBar();
        // setRange can change the spin box's value to bring it into the new range, and that signal
        // would ask for a page of the new document before the bar is set up.
        const QSignalBlocker blocker(PageSpin);
        PageSpin->setRange(1, m_pageCount);
        PageCountLabel->setText(QStringLiteral("/ %1").arg(m_pageCount));
        UpdatePageBar();
    }
    return true;
}

bool FrmBarMaker::OpenPicture(const QString& path) {
    QString failure;
    if (OpenFile(path, &failure)) return true;
    // No failure: the user cancelled a password.
    if (!failure.isEmpty()) m_messageBox->Show(this, failure, kCaption);
    return false;
}

// Tries files first, then document data, then picture data, and stops at the first that opens. Of
// several dropped files, only the first that can be opened is shown, and failures before it are
// not reported.
bool FrmBarMaker::OpenPictureData(const QMimeData& data, const QString& source) {
    QStringList failures;
    for (const QString& path : PictureFiles(data)) {
        QString failure;
        if (OpenFile(path, &failure)) return true;
        // An empty failure is a cancelled password: the user has ended the whole attempt, so
        // neither the next file nor a message follows.
        if (failure.isEmpty()) return false;
        failures << failure;
    }
    // A PDF or a TIFF as data opens as a document, as its file would.
    for (const QString& format : DocumentFormats(data)) {
        const QByteArray bytes = data.data(format);
        // The format's name alone does not decide; data whose bytes are not a document's is passed
        // over without counting as a failure.
        if (!IsDocument(bytes)) continue;
        QString failure;
        if (OpenDocumentBytes(bytes, source, &failure)) return true;
        if (failure.isEmpty()) return false;
        failures << failure;
    }
    // Picture data is tried only when no file or document has failed, so a failed file is reported
    // and not replaced by a picture that came along with it.
    if (failures.isEmpty() && HasPictureData(data)) {
        const LoadedPicture loaded = LoadMimePicture(data);
        if (loaded.ok()) {
            CloseDocument();
            ShowPicture(loaded.picture);
            return true;
        }
        failures << QCoreApplication::translate("window", "无法打开%1：%2。")
                        .arg(source, Reason(loaded));
    }
    if (!failures.isEmpty()) m_messageBox->Show(this, failures.join(u'\n'), kCaption);
    return false;
}

namespace {

bool HoldsGreys(const QImage& picture) {
    // Anything but pure black and pure white: a photo or a scan, not the renderer's drawing.
    for (int y = 0; y < picture.height(); ++y) {
        // Reads each pixel as a 32-bit value, so the picture must have a 32-bit format. Its caller
        // passes the canvas's own picture, not the one that was loaded.
        const auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            // Drops the top byte, which holds alpha: opaque black, 0xFF000000, becomes 0, and
            // opaque white becomes 0xFFFFFF. A single pixel of any other value, coloured ones too,
            // is enough to answer yes.
            const QRgb rgb = row[x] & 0xFFFFFF;
            if (rgb != 0 && rgb != 0xFFFFFF) return true;
        }
    }
    return false;
}

}  // namespace

void FrmBarMaker::ShowPicture(const QImage& picture) {
    // The window may have moved to another screen since the last picture, so the limit is taken
    // anew before the box gets its picture.
    UpdateCanvasLimit();
    // The picture now decides the window's size. Forgetting the size from before a drawing's
    // growth keeps a later drawing from bringing back an outdated one.
    m_sizeBeforeGrowth = QSize();
    m_drawingTooWide = false;
    Picture1->SetPicture(picture);
    Picture1->SetScaleMode(PictureBox::kScaleModePixels);
    m_pictureHasGreys = HoldsGreys(Picture1->Surface().Picture());
    // Has to follow SetPicture: it moves the canvas's generation, and reads started on the former
    // image are then dropped when they end.
    CanvasChanged();
    SetOuterSizeTwips(Picture1->WidthTwips() + kOpenExtraWidthTwips,
                      Picture1->TopTwips() + Picture1->HeightTwips() + kOpenExtraHeightTwips);
    KeepOnScreen();
}

QSize FrmBarMaker::DrawingSizePx(std::u16string_view data, const BarOptions& options,
                                 std::u16string_view line, bool* tooWide) const {
    // The drawing is laid out once on a canvas that only measures; a drawing that fits the
    // design canvas keeps it, pixel for pixel as before.
    ExtentCanvas extent(Picture1->Surface().Font());
    extent.SetMeasureLimit(kMaxDrawingWidthPx);
    // The same call that Redraw makes on the painted canvas, with the same data, options and line,
    // so what is measured is what is drawn. The two calls must be kept alike.
    DrawBarcode(extent, data, options, QtUpperCaseUnit, line);
    const QSizeF reach = extent.ExtentPx();
    const QSize design = QImageCanvas::kDesignSizePx;
    *tooWide = false;
    // Only the width grows: every drawing lies within the design's rows.
    if (reach.width() <= design.width()) return design;
    const double widthPx = reach.width() + kQuietZonePx;
    if (widthPx > kMaxDrawingWidthPx) {
        *tooWide = true;
        // A drawing that is too wide gets the design canvas, on which Redraw prints the reason in
        // place of the bars.
        return design;
    }
    // Rounded up so that a column reached only in part still exists: 712.3 gives 713.
    return QSize(int(std::ceil(widthPx)), design.height());
}

void FrmBarMaker::Redraw() {
    // Under a variant, the standard's symbol characters and line, and its own check.
    std::u16string data, line;
    QString refusal;
    // False means that the data cannot be drawn under the present variant. refusal then holds the
    // text that is printed on the canvas in place of a symbol.
    const bool drawable = DrawnSymbol(&data, &line, &refusal);
    BarOptions options = Options();
    if (m_variant != Variant::None) options.CheckChar = 0;
    // Refers to the box's surface and does not copy it, so the calls below rely on SetBlankCanvas
    // changing that surface in place.
    WholeGlyphCanvas canvas(Picture1->Surface());
    // Over an opened picture the drawing goes onto the picture at its present size, without
    // measuring. m_drawingTooWide is false there, since ShowPicture cleared it and only this
    // branch sets it.
    if (!Picture1->HasPicture()) {
        // Without a picture the canvas holds the whole drawing: it grows for long data and
        // shrinks back when the data fits again.
        const QSize boxBefore = Picture1->size();
        const QSize sizePx = drawable ? DrawingSizePx(data, options, line, &m_drawingTooWide)
                                      : QImageCanvas::kDesignSizePx;
        if (!drawable) m_drawingTooWide = false;
        Picture1->SetBlankCanvas(sizePx);
        // The size from before SetBlankCanvas is passed in because the window is adjusted only if
        // the box has really changed.
        FitWindowToCanvas(boxBefore);
    }
    if (!drawable) {
        canvas.Cls();
        canvas.Print(ToU16(refusal), PrintForm::EndLine);
    } else if (m_drawingTooWide) {
        canvas.Cls();
        canvas.Print(ToU16(TooWideText(qsizetype(data.size()), options)), PrintForm::EndLine);
    } else {
        DrawBarcode(canvas, data, options, QtUpperCaseUnit, line);
    }
    // Called for all three outcomes, as a printed message changes the image just as bars do and
    // makes running reads out of date.
    CanvasChanged();
    Picture1->update();
}

void FrmBarMaker::NewDrawing() {
    CloseDocument();
    m_sizeBeforeGrowth = QSize();
    m_pictureHasGreys = false;
    Picture1->SetBlankCanvas(QImageCanvas::kDesignSizePx);
    // Comes before Redraw, so that data still too long for the design canvas makes the window grow
    // from its design size, and that size is the one remembered for later.
    resize(TwipsToPx(kClientWidthTwips), TwipsToPx(kClientHeightTwips));
    Redraw();
}

// To be called after every change to the canvas's image. Outlines mark places in the old image, so
// they go as well. The busy cursor is cleared here because a read that finds its generation out of
// date returns without doing it.
void FrmBarMaker::CanvasChanged() {
    ++m_canvasGeneration;
    Picture1->SetOutlines({});
    Picture1->unsetCursor();
}

void FrmBarMaker::ShowReading(const QString& reading, QStringList data) {
    // Kept apart from the text shown: this is what CopyResult puts on the clipboard. It is empty
    // when the reading is an error, so an error text is never copied as data.
    m_readData = std::move(data);
    // The reader's texts are its own (Chinese); the label shows them in the window's language.
    const QString text =
        QString::fromStdString(ReaderTextIn(reading.toStdU16String(), CurrentLanguage()));
    Label2->setText(text);
    // A screen reader hears the result itself, not only what the label is for.
    Label2->setAccessibleName(text.isEmpty()
                                  ? QCoreApplication::translate("window", "读取结果")
                                  : QCoreApplication::translate("window", "读取结果：") + text);
}

// Takes effect with the next read. A read already running has its own copy of the former function.
void FrmBarMaker::SetScanFunction(ScanFunction scan) {
    assert(scan);
    m_scan = std::move(scan);
}

// Two symbols AB and CD give the line "AB  |  CD". With no symbol the text is the scan's failure,
// or the reader's blank error when the scan names none.
QString FrmBarMaker::ScanResultText(const ScanResult& result) {
    if (result.symbols.empty()) {
        return ToQString(result.failure.empty() ? std::u16string(kErrorBlank) : result.failure);
    }
    QStringList texts;
    for (const ScannedSymbol& symbol : result.symbols) texts << ToQString(symbol.text);
    return texts.join(kSymbolSeparator);
}

namespace {

// Every symbol in rows top to bottom - 1 of the canvas's picture, read by the library's read
// pipeline (its scan stage, scan), with corners in the picture's own rows.
ScanResult ReadRows(const QImage& picture, int top, int bottom, const ScanStage& scan) {
    // RgbViewOf gets one of the two 32-bit formats. A picture already in one of them is shared as
    // it is, and only others are converted.
    const QImage rgb =
        picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_ARGB32
            ? picture
            : picture.convertToFormat(QImage::Format_RGB32);
    PixelRows rows;
    // A null picture or an empty range leaves rows empty, and the reader is still called, so its
    // outcome provides the failure text.
    if (!rgb.isNull() && bottom > top) {
        RgbView band = RgbViewOf(rgb);
        // The band is a window into the same pixels, not a copy: it starts at row top and has
        // fewer rows. The reader therefore counts rows from 0 at the band's first row.
        band.pixels = band.Row(top);
        band.heightPx = bottom - top;
        rows = RgbRows(band);
    }
    ReadOutcome outcome = ReadPictureByScan(rows, true, scan);
    ScanResult result{std::move(outcome.symbols), std::move(outcome.failure)};
    // Undoes that shift: a corner at row 15 of a band that starts at row 200 lies at row 215 of
    // the picture. Columns need no change, as the band has the full width.
    for (ScannedSymbol& symbol : result.symbols)
        for (PointPx& corner : symbol.corners) corner.y += top;
    return result;
}

}  // namespace

void FrmBarMaker::ReadWholePicture() {
    // One read at a time: pressing Ctrl+R again while it runs does nothing, and the running read
    // will answer.
    if (IsReadingWholePicture()) return;
    const std::uint64_t generation = m_canvasGeneration;
    m_readingGeneration = generation;
    Picture1->setCursor(Qt::BusyCursor);
    // The worker reads its own copy: the canvas's image is shared until the next drawing
    // writes to it, which then copies it first.
    const QImage picture = Picture1->Image();
    auto* watcher = new QFutureWatcher<ScanResult>(this);
    connect(watcher, &QFutureWatcher<ScanResult>::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        if (generation != m_readingGeneration) return;  // a newer read has started since
        // Cleared before the canvas is checked, because this read is over even if its result is no
        // longer wanted. On the early return below, CanvasChanged has already cleared the busy
        // cursor.
        m_readingGeneration = kNoRead;
        if (generation != m_canvasGeneration) return;  // the canvas has changed since
        Picture1->unsetCursor();
        ShowScan(watcher->result());
    });
    watcher->setFuture(QtConcurrent::run(
        [scan = m_scan, picture] { return ReadRows(picture, 0, picture.height(), scan); }));
}

void FrmBarMaker::ShowScan(const ScanResult& result) {
    std::vector<Outline> outlines;
    for (const ScannedSymbol& symbol : result.symbols) {
        Outline outline;
        for (std::size_t i = 0; i < outline.size(); ++i) {
            outline[i] = QPointF(symbol.corners[i].x, symbol.corners[i].y);
        }
        outlines.push_back(outline);
    }
    Picture1->SetOutlines(std::move(outlines));
    QStringList data;
    // Under a variant, every symbol gets a text on the label, but only those with a meaning go
    // into the data to copy: three symbols of which one does not conform give three texts and two
    // entries.
    if (m_variant != Variant::None && !result.symbols.empty()) {
        // Each symbol's meaning under the variant, or why it is not one.
        QStringList texts;
        for (const ScannedSymbol& symbol : result.symbols) {
            QString meaning;
            texts << VariantReadingText(symbol.text, &meaning);
            if (!meaning.isEmpty()) data << meaning;
        }
        ShowReading(texts.join(kSymbolSeparator), data);
        emit WholePictureShown();
        return;
    }
    for (const ScannedSymbol& symbol : result.symbols) data << ToQString(symbol.text);
    // Without a variant the raw texts are the data. A scan that found nothing clears the outlines,
    // shows the failure and leaves nothing to copy.
    ShowReading(ScanResultText(result), data);
    emit WholePictureShown();
}

void FrmBarMaker::CopyResult() {
    if (m_readData.isEmpty()) {
        m_messageBox->Show(
            this,
            QCoreApplication::translate("window", "没有可以复制的结果: 还没有读取到条码数据。"),
            kCaption);
        return;
    }
    // Several results go out one to a line, without the separator that the label shows between
    // them.
    QGuiApplication::clipboard()->setText(m_readData.join(u'\n'));
}

void FrmBarMaker::PastePicture() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    // The shortcut can fire whatever the clipboard holds, so content that cannot be opened is
    // passed over without a message.
    if (!data || (!HasPictureData(*data) && DocumentFormats(*data).isEmpty())) return;
    OpenPictureData(*data, WindowText(kClipboardPicture));
}

bool FrmBarMaker::DropPicture(const QMimeData& data) {
    return OpenPictureData(data, WindowText(kDroppedPicture));
}

void FrmBarMaker::dragEnterEvent(QDragEnterEvent* event) {
    if (CarriesPicture(event->mimeData())) event->acceptProposedAction();
}

void FrmBarMaker::dragMoveEvent(QDragMoveEvent* event) {
    if (CarriesPicture(event->mimeData())) event->acceptProposedAction();
}

void FrmBarMaker::dropEvent(QDropEvent* event) {
    if (!CarriesPicture(event->mimeData())) return;
    event->acceptProposedAction();
    DropPicture(*event->mimeData());
}

bool FrmBarMaker::eventFilter(QObject* watched, QEvent* event) {
    // PageSpin is null until the first document of several pages creates the bar. Both key events
    // are caught: ShortcutOverride, by which a widget claims a key before shortcuts see it, and
    // the KeyPress itself.
    if (PageSpin && (watched == PageSpin || watched == PageSpin->findChild<QLineEdit*>()) &&
        (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)) {
        // PgUp and PgDn turn the page, in the spin box too, which would step by ten.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_PageUp || key == Qt::Key_PageDown) {
            // Ignoring the event leaves the key unclaimed, so it reaches the page actions'
            // shortcuts. Returning true keeps the spin box from seeing the event and claiming it
            // after all.
            event->ignore();
            return true;
        }
    }
    if (watched != Text1) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::ShortcutOverride: {
            // Unclaimed, Ctrl+V goes on to ActionPaste's shortcut.
            const QMimeData* clipboard = QGuiApplication::clipboard()->mimeData();
            // Text wins: when the clipboard holds text as well as a picture, Ctrl+V pastes the
            // text into the box. Only a clipboard without text but with a picture or a document
            // leaves the key to ActionPaste.
            if (IsCtrlV(*static_cast<QKeyEvent*>(event)) && !(clipboard && clipboard->hasText()) &&
                clipboard &&
                (HasPictureData(*clipboard) || !DocumentFormats(*clipboard).isEmpty())) {
                event->ignore();
                return true;
            }
            break;
        }
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop: {
            // Files and pictures open, as anywhere on the window; plain text drops as text.
            auto* drop = static_cast<QDropEvent*>(event);
            // Leaving the switch hands the drag on to the line edit, which takes plain text
            // itself.
            if (!CarriesPicture(drop->mimeData())) break;
            drop->acceptProposedAction();
            if (event->type() == QEvent::Drop) DropPicture(*drop->mimeData());
            // Stops the event here, or the line edit could also insert the dropped files'
            // addresses as text.
            return true;
        }
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}

void FrmBarMaker::Text1_Change() { Redraw(); }

// Which box was clicked does not matter, since Redraw takes the state of all three from Options.
void FrmBarMaker::Check1_Click(int) { Redraw(); }

void FrmBarMaker::Command1_Click() {
    if (m_drawingTooWide) {
        // The canvas holds no symbol, only the text that says why: nothing to copy.
        m_messageBox->Show(
            this,
            QCoreApplication::translate("window", "没有复制: 条码太长, 画布上没有完整的条码。"),
            kCaption);
        return;
    }
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setImage(Picture1->Image());
}

void FrmBarMaker::Command2_Click() {
    const QString fileName = CD1->ShowOpen(this, WindowText(kOpenTitle));
    if (fileName.isEmpty()) return;
    OpenPicture(fileName);
}

void FrmBarMaker::Command3_Click() { close(); }

void FrmBarMaker::Command4_Click() {
    m_messageBox->Show(this, AboutText(), WindowText(kAboutTitle));
}

void FrmBarMaker::Picture1_MouseDown(Qt::MouseButton, Qt::KeyboardModifiers, float x, float y) {
    // Halves go to the even neighbour: 10.5 becomes 10 and 11.5 becomes 12.
    const std::int32_t column = RoundHalfToEven(x), row = RoundHalfToEven(y);
    const std::u16string read = ReadBarcode(Picture1->Surface(), column, row, 1, 3);
    QString text = ToQString(read);
    // m_presses belongs to the window's thread, and m_latestPress carries the same number to the
    // pool's threads. Raising it makes any earlier press's read out of date, so this comes before
    // StartPressRead, which takes the new number as its own.
    ++m_presses;
    m_latestPress->store(m_presses);
    m_pressRead = kNoRead;
    // An error text is shown but is not data, so after a failed press CopyResult has nothing to
    // copy.
    QStringList data = IsReadError(read) ? QStringList() : QStringList{text};
    if (!IsReadError(read) && m_variant != Variant::None) {
        QString meaning;
        text = VariantReadingText(read, &meaning);
        data = meaning.isEmpty() ? QStringList() : QStringList{meaning};
    }
    // The exact reader's answer appears at once, even an error. A background read started below
    // replaces it only if it finds a symbol.
    ShowReading(text, data);
    // The exact reader wants pure black bars; on a photo the scan reader looks again.
    if (IsReadError(read) && Picture1->HasPicture() && m_pictureHasGreys)
        StartPressRead(column, row);
}

namespace {

// The symbol nearest to point: distance 0 inside its outline, else to its nearest corner
// or edge.
std::size_t NearestSymbol(const std::vector<ScannedSymbol>& symbols, QPointF point) {
    // The list must not be empty: the index 0 returned for an empty one would point at nothing.
    // StartPressRead checks this first.
    std::size_t best = 0;
    double bestDistance = std::numeric_limits<double>::max();
    for (std::size_t i = 0; i < symbols.size(); ++i) {
        QPolygonF outline;
        for (const PointPx& corner : symbols[i].corners) outline << QPointF(corner.x, corner.y);
        double distance = 0;
        if (!outline.containsPoint(point, Qt::OddEvenFill)) {
            distance = std::numeric_limits<double>::max();
            // The four corners form a closed outline, so the last edge runs from corner 3 back to
            // corner 0.
            for (int k = 0; k < 4; ++k) {
                const QPointF a = outline[k], b = outline[(k + 1) % 4];
                const QPointF ab = b - a;
                const double length2 = QPointF::dotProduct(ab, ab);
                // t is the place on the edge nearest to the point, 0 at a and 1 at b. For a (0,
                // 0), b (10, 0) and the point (13, 4), t is 1.3, held to 1, so the nearest place
                // is (10, 0) and the distance 5. An edge of length 0 would divide by zero and uses
                // a itself.
                const double t =
                    length2 > 0 ? std::clamp(QPointF::dotProduct(point - a, ab) / length2, 0.0, 1.0)
                                : 0.0;
                const QPointF nearest = a + ab * t;
                distance = std::min(distance, QLineF(point, nearest).length());
            }
        }
        // Strictly less, so among equal distances the first symbol stays, also when the point lies
        // inside several outlines.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

}  // namespace

void FrmBarMaker::StartPressRead(int x, int y) {
    const std::uint64_t press = m_presses;
    const std::uint64_t generation = m_canvasGeneration;
    m_pressRead = press;
    // The worker takes this shared image, the scan function and the press counter, but not the
    // window itself, so the window can close while a read is running.
    const QImage picture = Picture1->Image();
    const int height = picture.height();
    // At a height of 800 a sixteenth is 50, so the 60 rows count; at 1600 it is 100. A press on
    // row 400 of 800 reads rows 340 to 460, and one on row 30 reads rows 0 to 90.
    const int half = std::max(kPressBandRows, height / 16);
    // A press can lie outside the picture, so the row is brought inside it. The inner max keeps
    // the upper bound from falling below the lower one for a picture without rows, which clamp
    // does not allow.
    const int centre = std::clamp(y, 0, std::max(0, height - 1));
    const int top = std::max(0, centre - half), bottom = std::min(height, centre + half + 1);
    auto* watcher = new QFutureWatcher<ScanResult>(this);
    connect(
        watcher, &QFutureWatcher<ScanResult>::finished, this,
        [this, watcher, press, generation, x, y] {
            watcher->deleteLater();
            // A replaced read ends without PressReadFinished and leaves m_pressRead alone, as both
            // now belong to the newer press.
            if (press != m_presses) return;  // a newer press has read since
            m_pressRead = kNoRead;
            // When the canvas has changed, the result is dropped but the signal below is still
            // sent, so whoever waits for this read is not left waiting.
            if (generation == m_canvasGeneration) {
                const ScanResult result = watcher->result();
                if (!result.symbols.empty()) {
                    // Half a pixel is added to measure from the centre of the pressed pixel, since
                    // outlines run along coordinates between pixels.
                    const ScannedSymbol& symbol =
                        result.symbols[NearestSymbol(result.symbols, QPointF(x + 0.5, y + 0.5))];
                    // Passes on the nearest symbol alone, so the label shows the one that was
                    // pressed and not all that the band held. An empty result leaves the exact
                    // reader's error on the label.
                    ShowScan(ScanResult{{symbol}, {}});
                }
            }
            emit PressReadFinished();
        });
    // The band around the pressed row first: a symbol crossing it reads in a fraction of
    // the whole picture's time; then the whole picture.
    watcher->setFuture(QtConcurrent::run([scan = m_scan, latest = m_latestPress, press, picture,
                                          top, bottom] {
        // Presses quicker than the reads: a read that a newer press has replaced does not
        // start, nor go on to the whole picture.
        if (latest->load() != press) return ScanResult{};
        // Only the band's rows become luminance for the first look.
        ScanResult result = ReadRows(picture, top, bottom, scan);
        // The second look is skipped when the band was already the whole picture, as for a press
        // on row 50 of 100, where 60 rows each way cover everything.
        if (result.symbols.empty() && bottom - top < picture.height() && latest->load() == press)
            result = ReadRows(picture, 0, picture.height(), scan);
        return result;
    }));
}

void FrmBarMaker::resizeEvent(QResizeEvent*) {
    // Nothing follows the window's size: the controls keep their design places.
}

}  // namespace tarvelon
