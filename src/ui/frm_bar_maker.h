#pragma once

#include <QCoreApplication>
#include <QList>
#include <QWidget>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "canvas/picture_loader.h"
#include "render/draw_barcode.h"
#include "scan/scan_reader.h"
#include "symbology/code39_variants.h"
#include "ui/print_dialogs.h"

class QAction;
class QActionGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMimeData;
class QPaintDevice;
class QPushButton;
class QSpinBox;

namespace tarvelon {

/// A text of the window held in its source (Chinese) form, in the window's language.
inline QString WindowText(const QString& source) {
    return QCoreApplication::translate("window", source.toUtf8().constData());
}

class DocumentPages;
class FileDialog;
class MessageBox;
class PasswordDialog;
class PictureBox;

/// The main window: type data to draw its Code 39 symbol on Picture1, open a picture or a
/// document's page (by button, Ctrl+O, drop or paste) and press a mouse button left of its
/// bars to read it into Label2, or read every symbol in the whole picture with Ctrl+R. The
/// canvas grows for long data and scrolls and zooms for large pictures.
class FrmBarMaker : public QWidget {
    Q_OBJECT

  public:
    /// The widest drawing canvas, in pixels: the pen column of the design is a signed 16-bit
    /// number, so no symbol reaches further.
    static constexpr int kMaxDrawingWidthPx = 32767;
    /// Blank columns kept right of a symbol that grows the canvas, as left of it.
    static constexpr int kQuietZonePx = 20;
    /// The most data characters whose symbol, quiet zone included, fits kMaxDrawingWidthPx.
    static int MaxDrawnDataLength(const BarOptions& options);
    /// What the canvas shows for valid data of dataLength characters whose drawing would be
    /// wider than kMaxDrawingWidthPx: how long the data is and how long it may be.
    static QString TooWideText(qsizetype dataLength, const BarOptions& options);
    /// Caption, dialog titles and texts the window shows.
    static const QString kCaption;
    static const QString kOpenTitle;
    static const QString kAboutTitle;
    /// How a picture that is not a file is named in a failure message.
    static const QString kClipboardPicture;
    static const QString kDroppedPicture;
    /// Between the data of the symbols that one whole-picture read finds.
    static const QString kSymbolSeparator;
    /// The About box's text: the product name, an empty line and the home page.
    static QString AboutText();

    explicit FrmBarMaker(QWidget* parent = nullptr);
    ~FrmBarMaker() override;

    /// Replaces the file-open dialog CD1; the window owns it. Precondition: not null.
    void SetFileDialog(std::unique_ptr<FileDialog> dialog);
    /// Replaces the message box used for About and for failures; the window owns it.
    /// Precondition: not null.
    void SetMessageBox(std::unique_ptr<MessageBox> box);
    /// Replaces the dialog that asks for an encrypted document's password; the window owns
    /// it. Precondition: not null.
    void SetPasswordDialog(std::unique_ptr<PasswordDialog> dialog);

    /// Loads the picture at path into Picture1 and sizes the window around the canvas; a
    /// TIFF or PDF shows its first page, and with more than one page the page bar. When the
    /// file cannot be loaded, a message names it and the reason, nothing changes and false
    /// comes back. An encrypted PDF asks for its password until one opens it; a cancel
    /// changes nothing, shows no message and gives false.
    bool OpenPicture(const QString& path);

    /// The pages of the opened document: 0 without one (a picture, a drawing, a document
    /// of one page).
    int PageCount() const;
    /// The page shown, 0-based; 0 without a document.
    int CurrentPage() const { return m_page; }
    /// Turns to page index of the opened document (PgUp, PgDn, the page bar's spin box):
    /// the page is decoded or rendered off the UI thread, and PageShown follows. A page that
    /// cannot be shown is reported in a message and the page shown stays. Turns asked for
    /// while a page renders end at the latest. False for a page the document does not have.
    bool ShowPage(int index);
    /// True from ShowPage until its page (or the latest one asked for) is shown or refused.
    bool IsTurningPage() const { return m_renderingPage >= 0; }

    /// The message shown when the picture at path could not be loaded: it names the file and
    /// the reason of failure, in Chinese. Precondition: failure is not ok().
    static QString OpenFailureText(const QString& path, const LoadedPicture& failure);

    /// Opens the picture that data carries (files first, in their order, the first that loads;
    /// then picture data, which source names in a failure message) as OpenPicture opens a
    /// file. When none loads, one message names each failure, nothing changes and false comes
    /// back; data with neither files nor a picture changes nothing and shows nothing.
    bool OpenPictureData(const QMimeData& data, const QString& source);

    /// Finds the symbols in a whole picture. It runs off the UI thread, on a picture that
    /// belongs to it alone for the call, so it must not touch the window.
    using ScanFunction = std::function<ScanResult(const LumaView&)>;
    /// Replaces the scan reader (ScanPicture) that the library's read pipeline runs for
    /// ReadWholePicture and for a press on a photo. Precondition: not empty.
    void SetScanFunction(ScanFunction scan);

    /// Ctrl+R: reads the canvas as it is now, drawing or picture, off the UI thread. When the
    /// result arrives Label2 shows it (ScanResultText) and each symbol is outlined, unless the
    /// canvas has changed in between: then the result is dropped. A second call while the
    /// same canvas is being read does nothing.
    void ReadWholePicture();
    /// True from ReadWholePicture until its result is shown or dropped.
    bool IsReadingWholePicture() const { return m_readingGeneration == m_canvasGeneration; }
    /// What Label2 shows for a whole-picture read: the symbols' data in the reader's order
    /// (top to bottom) separated by kSymbolSeparator, or the reader's failure text
    /// (kErrorBlank when it gave none).
    static QString ScanResultText(const ScanResult& result);

    /// The commands the canvas's context menu lists, in order, each with its shortcut. The
    /// window owns them; their shortcuts work wherever the focus is in the window.
    const QList<QAction*>& CanvasMenu() const { return m_canvasMenu; }

    /// Title of the Save as... file dialog.
    static const QString kSaveTitle;
    /// path with the extension of filter ("PNG (*.png)") added when its name has none.
    static QString WithFilterExtension(const QString& path, const QString& filter);
    /// Replaces the dialogs behind Print... and Save as...; the window owns them.
    /// Precondition: not null.
    void SetPrintDialogs(std::unique_ptr<PrintDialogs> dialogs);
    /// The module, ratio and resolution last chosen (QSettings), or the defaults.
    static PrintChoice StoredPrintChoice();
    static void StorePrintChoice(const PrintChoice& choice);
    /// The print geometry of choice with the check boxes' text and check character.
    PrintSettings PrintGeometry(const PrintChoice& choice) const;
    /// Paints Text1's symbol in print geometry at true size at the top-left of device's
    /// page (its logical dpi gives the scale); false when the data is refused.
    bool PaintPrintPage(QPaintDevice& device, const PrintChoice& choice) const;
    /// Writes Text1's symbol in print geometry to path (.png, .svg or .pdf), atomically.
    /// On failure a message names the file and the reason, and any old file stays as it was.
    bool SaveSymbolAs(const QString& path, const PrintChoice& choice);

    /// The options as the check boxes stand now.
    BarOptions Options() const;

    /// The application standard Text1's data is drawn as and a press's symbol is read as
    /// (the context menu's 条码类型); None, plain Code 39, at the start. With one chosen the
    /// drawing is the standard's symbol and line (Check1(2) does not apply: the standard
    /// sets the check) and Label2 shows what a symbol read means ("A931028462").
    Variant CurrentVariant() const { return m_variant; }
    /// Chooses variant (None or a symbol's variant, not Hibc or Auto) and redraws.
    void SetVariant(Variant variant);
    /// A VIN drawn with the "I" before it that vehicles often carry; redraws.
    void SetVinPrefix(bool on);
    /// What Label2 shows for raw symbol characters read under the chosen variant: their
    /// meaning, or the characters with the reason they are not the variant; *meaning gets
    /// the meaning, or is cleared. Without a variant, raw itself.
    QString VariantReadingText(std::u16string_view raw, QString* meaning) const;

    /// Ctrl+N: drops the opened picture or document, gives the canvas and the window their
    /// design sizes back, and redraws Text1's data with the options as they stand.
    void NewDrawing();
    /// The data of the latest read, one entry per symbol; empty after a failed read.
    const QStringList& ReadData() const { return m_readData; }
    /// Ctrl+Shift+C: puts ReadData on the clipboard as text, one symbol per line. With no
    /// data a message says so and the clipboard stays as it was.
    void CopyResult();
    /// True while a press's read of the photo runs in the background.
    bool IsReadingPress() const { return m_pressRead != kNoRead; }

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
    // The commands behind shortcuts and the canvas's context menu.
    QAction* ActionOpen = nullptr;     ///< Ctrl+O: as Command2
    QAction* ActionPaste = nullptr;    ///< Ctrl+V: the clipboard's picture
    QAction* ActionReadAll = nullptr;  ///< Ctrl+R: ReadWholePicture
    QAction* ActionPrint = nullptr;    ///< Ctrl+P: print preview in print geometry
    QAction* ActionSaveAs = nullptr;   ///< Ctrl+S: SaveSymbolAs a chosen file
    QAction* ActionNew = nullptr;      ///< Ctrl+N: NewDrawing
    QAction* ActionCopyResult = nullptr;  ///< Ctrl+Shift+C: CopyResult
    QAction* ActionZoomIn = nullptr;      ///< Ctrl++
    QAction* ActionZoomOut = nullptr;     ///< Ctrl+-
    QAction* ActionZoomReset = nullptr;   ///< Ctrl+0: 100 %, or from 100 % to fit
    QAction* ActionPreviousPage = nullptr;  ///< PgUp: the document's page before
    QAction* ActionNextPage = nullptr;      ///< PgDn: the document's next page
    /// The context menu's submenu of variants: one checkable action each, plain Code 39
    /// first, indexed by Variant (None to Vin), then ActionVinPrefix.
    QMenu* VariantMenu = nullptr;
    std::array<QAction*, 8> ActionVariants{};
    QAction* ActionVinPrefix = nullptr;
    // The page bar under the canvas, shown only for a document of several pages; made when
    // the first one opens.
    QWidget* PageBar = nullptr;
    QSpinBox* PageSpin = nullptr;  ///< the page shown, 1-based
    QLabel* PageCountLabel = nullptr;

  signals:
    /// A whole-picture read's result is on Label2 and the canvas.
    void WholePictureShown();
    /// A press's background read of a photo has finished; Label2 shows what it found, or
    /// still the press's own result.
    void PressReadFinished();
    /// A page turn has ended: page index (0-based) is shown, the new one or, when the new
    /// one could not be shown, the one before.
    void PageShown(int index);

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void CreateControls();
    void CreateActions();
    void CreatePrintActions();
    void CreateVariantMenu();
    bool DrawnSymbol(std::u16string* symbol, std::u16string* line, QString* refusal) const;
    bool VariantGeometryFits(const PrintChoice& choice, QString* reason) const;
    bool PrintableData();
    void PrintCommand();
    void SaveAsCommand();
    void SetAccessibleTexts();
    void SetTabOrder();
    void SetStacking();
    void Connect();
    void CentreOnScreen();
    void SetOuterSizeTwips(double widthTwips, double heightTwips);
    void UpdateCanvasLimit();
    void FitWindowToCanvas(QSize boxBefore);
    void KeepOnScreen();
    QSize DrawingSizePx(std::u16string_view data, const BarOptions& options,
                        std::u16string_view line, bool* tooWide) const;
    void ZoomReset();
    void StartPressRead(int x, int y);
    void CreatePageBar();
    void PlacePageBar();
    void CloseDocument();
    void StartPageRender(int index);
    void UpdatePageBar();
    bool OpenFile(const QString& path, QString* failure);
    bool OpenDocumentBytes(const QByteArray& bytes, const QString& name, QString* failure);

    void Text1_Change();
    void Check1_Click(int index);
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void Picture1_MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, float x,
                            float y);
    void Redraw();
    void ShowPicture(const QImage& picture);
    void CanvasChanged();
    void ShowReading(const QString& text, QStringList data);
    void ShowScan(const ScanResult& result);
    void PastePicture();
    bool DropPicture(const QMimeData& data);

    std::unique_ptr<FileDialog> CD1;
    std::unique_ptr<MessageBox> m_messageBox;
    std::unique_ptr<PasswordDialog> m_passwordDialog;
    std::unique_ptr<PrintDialogs> m_printDialogs;
    // No child of the window's: a popup of the context menu only.
    std::unique_ptr<QMenu> m_variantMenu;
    QList<QAction*> m_canvasMenu;
    ScanFunction m_scan;
    // Counts the changes of the canvas, so that a read of an older canvas can be told apart.
    std::uint64_t m_canvasGeneration = 0;
    // The canvas that the latest whole-picture read reads; none while none runs.
    static constexpr std::uint64_t kNoRead = ~std::uint64_t{0};
    std::uint64_t m_readingGeneration = kNoRead;
    // Counts presses, so that only the latest press's background read shows.
    std::uint64_t m_presses = 0;
    // The latest press, for the background reads to see that a newer press has replaced them.
    std::shared_ptr<std::atomic<std::uint64_t>> m_latestPress =
        std::make_shared<std::atomic<std::uint64_t>>(0);
    std::uint64_t m_pressRead = kNoRead;
    // The opened picture holds colours other than pure black and white: a photo.
    bool m_pictureHasGreys = false;
    // The drawing's data is too long for any canvas: the canvas shows TooWideText.
    bool m_drawingTooWide = false;
    Variant m_variant = Variant::None;
    bool m_vinPrefix = false;
    // The window's client size before long data or a zoom grew it around the drawing.
    QSize m_sizeBeforeGrowth;
    QStringList m_readData;
    // The document whose page the canvas shows; null for anything else.
    // Shared with the page that renders in the background, which may outlive the document.
    std::shared_ptr<DocumentPages> m_document;
    int m_pageCount = 0;
    int m_page = 0;
    // The page rendering now, and the one asked for since; -1 for none.
    int m_renderingPage = -1;
    int m_wantedPage = -1;
};

}  // namespace tarvelon
