#include "ui/frm_bar_maker.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QFutureWatcher>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QtConcurrent/QtConcurrentRun>
#include <cassert>
#include <limits>

#include "canvas/luma_picture.h"
#include "canvas/qt_text.h"
#include "reader/decode_row.h"
#include "reader/read_barcode.h"
#include "ui/app_icon.h"
#include "ui/dialogs.h"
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

QAction* NewAction(QWidget* window, const QString& text, QKeySequence shortcut) {
    auto* action = new QAction(text, window);
    action->setShortcut(shortcut);
    action->setShortcutContext(Qt::WindowShortcut);
    return action;
}

bool IsCtrlV(const QKeyEvent& key) {
    return key.keyCombination() == QKeyCombination(Qt::ControlModifier, Qt::Key_V);
}

// Files or a picture: what a drop or a paste can open.
bool CarriesPicture(const QMimeData* data) {
    return data && (!PictureFiles(*data).isEmpty() || HasPictureData(*data));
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
        case PictureError::TooComplex:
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
const QString FrmBarMaker::kClipboardPicture = QStringLiteral("剪贴板中的图片");
const QString FrmBarMaker::kDroppedPicture = QStringLiteral("拖放的图片");
const QString FrmBarMaker::kSymbolSeparator = QStringLiteral("  |  ");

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
      m_messageBox(std::make_unique<QtMessageBox>()),
      m_scan(ScanPicture) {
    setWindowTitle(kCaption);
    setWindowIcon(AppIcon());
    CreateControls();
    CreateActions();
    SetAccessibleTexts();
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

void FrmBarMaker::CreateActions() {
    ActionOpen =
        NewAction(this, QStringLiteral("打开条码图片..."), QKeySequence(Qt::CTRL | Qt::Key_O));
    ActionPaste = NewAction(this, QStringLiteral("粘贴图片"), QKeySequence(Qt::CTRL | Qt::Key_V));
    ActionReadAll =
        NewAction(this, QStringLiteral("读取整个图片"), QKeySequence(Qt::CTRL | Qt::Key_R));
    CreatePrintActions();
    m_canvasMenu = {ActionOpen, ActionPaste, ActionReadAll, ActionPrint, ActionSaveAs};
    addActions(m_canvasMenu);
    Picture1->addActions(m_canvasMenu);
    Picture1->setContextMenuPolicy(Qt::ActionsContextMenu);

    connect(ActionOpen, &QAction::triggered, this, &FrmBarMaker::Command2_Click);
    connect(ActionPaste, &QAction::triggered, this, &FrmBarMaker::PastePicture);
    connect(ActionReadAll, &QAction::triggered, this, &FrmBarMaker::ReadWholePicture);

    // Pictures dropped anywhere on the window open, the text box included; the text box
    // keeps Ctrl+V for text, and leaves it to ActionPaste when the clipboard holds none.
    setAcceptDrops(true);
    Text1->installEventFilter(this);
}

void FrmBarMaker::SetAccessibleTexts() {
    struct Row {
        QWidget* control;
        const char16_t* name;
        const char16_t* description;
    };
    const Row rows[] = {
        {this, u"Tarvelon 条码工具", u"绘制 Code 39 条码，或读取图片中的 Code 39 条码"},
        {Text1, u"条码数据", u"输入要绘制的条码数据，每次修改都会立即重新绘制条码"},
        {Label1[0], u"输入条码数据", u"条码数据输入框的说明"},
        {Label3, u"读取提示", u"识别条码时，请把鼠标移动到图像中条码的前面单击"},
        {Frame1[0], u"设置", u"绘制条码的选项"},
        {Check1[0], u"印刷优化", u"加宽条码的空白，弥补印刷时油墨的扩散"},
        {Check1[1], u"添加标志", u"在条码下面印出条码数据"},
        {Check1[2], u"添加校验字符", u"在条码数据后面添加模 43 校验字符（不常用）"},
        {Frame1[1], u"读取到的条形码的值", u"最近一次读取条码的结果"},
        {Label2, u"读取结果", u"读取到的条码数据，或者读取失败的原因"},
        {Picture1, u"条码画布",
         u"显示绘制的条码或打开的图片。在条码左边单击读取这一行；Ctrl+R 读取整个图片；"
         u"右键菜单列出所有命令"},
        {Command1, u"复制到剪切板", u"把画布上的图像作为图片复制到剪贴板"},
        {Command2, u"打开条码图片", u"打开一个图片文件来读取其中的条码（Ctrl+O）"},
        {Command3, u"退出", u"关闭窗口并退出程序（Alt+Q）"},
        {Command4, u"关于", u"显示程序的名称和网址"},
    };
    for (const Row& row : rows) {
        row.control->setAccessibleName(QString::fromUtf16(row.name));
        row.control->setAccessibleDescription(QString::fromUtf16(row.description));
    }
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
    ShowPicture(loaded.picture);
    return true;
}

bool FrmBarMaker::OpenPictureData(const QMimeData& data, const QString& source) {
    QStringList failures;
    for (const QString& path : PictureFiles(data)) {
        const LoadedPicture loaded = LoadPicture(path);
        if (loaded.ok()) {
            ShowPicture(loaded.picture);
            return true;
        }
        failures << OpenFailureText(path, loaded);
    }
    if (HasPictureData(data)) {
        const LoadedPicture loaded = LoadMimePicture(data);
        if (loaded.ok()) {
            ShowPicture(loaded.picture);
            return true;
        }
        failures << QStringLiteral("无法打开%1：%2。").arg(source, Reason(loaded));
    }
    if (!failures.isEmpty()) m_messageBox->Show(this, failures.join(u'\n'), kCaption);
    return false;
}

void FrmBarMaker::ShowPicture(const QImage& picture) {
    Picture1->SetPicture(picture);
    Picture1->SetScaleMode(PictureBox::kScaleModePixels);
    CanvasChanged();
    SetOuterSizeTwips(Picture1->WidthTwips() + kOpenExtraWidthTwips,
                      Picture1->TopTwips() + Picture1->HeightTwips() + kOpenExtraHeightTwips);
}

void FrmBarMaker::Redraw() {
    DrawBarcode(Picture1->Surface(), ToU16(Text1->text()), Options(), QtUpperCaseUnit);
    CanvasChanged();
    Picture1->update();
}

void FrmBarMaker::CanvasChanged() {
    ++m_canvasGeneration;
    Picture1->SetOutlines({});
    Picture1->unsetCursor();
}

void FrmBarMaker::ShowReading(const QString& text) {
    Label2->setText(text);
    // A screen reader hears the result itself, not only what the label is for.
    Label2->setAccessibleName(text.isEmpty() ? QStringLiteral("读取结果")
                                             : QStringLiteral("读取结果：") + text);
}

void FrmBarMaker::SetScanFunction(ScanFunction scan) {
    assert(scan);
    m_scan = std::move(scan);
}

QString FrmBarMaker::ScanResultText(const ScanResult& result) {
    if (result.symbols.empty()) {
        return ToQString(result.failure.empty() ? std::u16string(kErrorBlank) : result.failure);
    }
    QStringList texts;
    for (const ScannedSymbol& symbol : result.symbols) texts << ToQString(symbol.text);
    return texts.join(kSymbolSeparator);
}

void FrmBarMaker::ReadWholePicture() {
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
        m_readingGeneration = kNoRead;
        if (generation != m_canvasGeneration) return;  // the canvas has changed since
        Picture1->unsetCursor();
        ShowScan(watcher->result());
    });
    watcher->setFuture(QtConcurrent::run([scan = m_scan, picture] {
        const QImage luma = LumaPicture(picture);
        return scan(ViewOf(luma));
    }));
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
    ShowReading(ScanResultText(result));
    emit WholePictureShown();
}

void FrmBarMaker::PastePicture() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data || !HasPictureData(*data)) return;
    OpenPictureData(*data, kClipboardPicture);
}

bool FrmBarMaker::DropPicture(const QMimeData& data) {
    return OpenPictureData(data, kDroppedPicture);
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
    if (watched != Text1) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::ShortcutOverride: {
            // Unclaimed, Ctrl+V goes on to ActionPaste's shortcut.
            const QMimeData* clipboard = QGuiApplication::clipboard()->mimeData();
            if (IsCtrlV(*static_cast<QKeyEvent*>(event)) && !(clipboard && clipboard->hasText()) &&
                clipboard && HasPictureData(*clipboard)) {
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
            if (!CarriesPicture(drop->mimeData())) break;
            drop->acceptProposedAction();
            if (event->type() == QEvent::Drop) DropPicture(*drop->mimeData());
            return true;
        }
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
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
    ShowReading(ToQString(read));
}

void FrmBarMaker::resizeEvent(QResizeEvent*) {
    // Nothing follows the window's size: the controls keep their design places.
}

}  // namespace tarvelon
