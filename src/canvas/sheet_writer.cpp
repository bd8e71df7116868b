/*
 * Places labels in a grid of page cells and paints them into a PDF. The free functions turn a
 * layout into cell rectangles in millimetres, and the writer positions labels with those same
 * functions, so the fit checks and the painting agree. Painting begins at the first Add, or at
 * Finish when nothing was added; Finish comes last.
 */
#include "canvas/sheet_writer.h"

#include <QPainter>
#include <QPdfWriter>

#include "canvas/print_file.h"

namespace tarvelon {
namespace {

// One device unit is a hundredth of a millimetre.
constexpr int kSheetDpi = 2540;
constexpr double kUnitsPerMm = kSheetDpi / kMmPerInch;
// Labels are compared with their cells to a micrometre, so that a label made to fit exactly
// is not refused for a rounding error.
constexpr double kFitToleranceMm = 0.001;

}  // namespace

QSizeF SheetCellMm(const SheetLayout& layout) {
    if (layout.pitchMm)
        return {layout.pitchMm->width() - layout.gapMm, layout.pitchMm->height() - layout.gapMm};
    // A 210 mm wide page with 10 mm margins, 3 columns and 2 mm gaps gives (210 - 20 - 4) / 3 = 62
    // mm.
    const SheetMargins& margins = layout.marginsMm;
    // Written so that equal margins give the very numbers of twice one margin.
    const double width = (layout.pageMm.width() - (margins.left + margins.right) -
                          (layout.columns - 1) * layout.gapMm) /
                         layout.columns;
    const double height = (layout.pageMm.height() - (margins.top + margins.bottom) -
                           (layout.rows - 1) * layout.gapMm) /
                          layout.rows;
    return {width, height};
}

bool SheetFits(const SheetLayout& layout) {
    const QSizeF cell = SheetCellMm(layout);
    if (cell.width() <= 0 || cell.height() <= 0) return false;
    // Without a pitch the cells are cut from the space inside the margins, so a positive size is
    // enough.
    if (!layout.pitchMm) return true;
    const QRectF last = SheetCellRectMm(layout, layout.columns * layout.rows - 1);
    return last.right() <= layout.pageMm.width() - layout.marginsMm.right + kFitToleranceMm &&
           last.bottom() <= layout.pageMm.height() - layout.marginsMm.bottom + kFitToleranceMm;
}

QRectF SheetCellRectMm(const SheetLayout& layout, int index) {
    const QSizeF cell = SheetCellMm(layout);
    // With 3 columns, index 4 is column 1 of row 1; 62 mm cells, a 2 mm gap and a 10 mm margin put
    // its left edge at 10 + 64 = 74 mm.
    const int column = index % layout.columns;
    const int row = index / layout.columns;
    const double across = layout.pitchMm ? layout.pitchMm->width() : cell.width() + layout.gapMm;
    const double down = layout.pitchMm ? layout.pitchMm->height() : cell.height() + layout.gapMm;
    return {layout.marginsMm.left + column * across, layout.marginsMm.top + row * down,
            cell.width(), cell.height()};
}

SheetWriter::SheetWriter(QIODevice* device, const SheetLayout& layout)
    : m_layout(layout),
      m_cellMm(SheetCellMm(layout)),
      m_writer(std::make_unique<QPdfWriter>(device)) {
    m_writer->setResolution(kSheetDpi);
    m_writer->setCreator(QStringLiteral("Tarvelon"));
    // Zero margins put the painter's origin at the page's corner, from which cells are measured.
    m_writer->setPageLayout(QPageLayout(
        QPageSize(layout.pageMm, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch),
        QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
}

SheetWriter::~SheetWriter() {
    // Ends an unfinished document while the writer it paints on still exists.
    if (m_painter && m_painter->isActive()) m_painter->end();
}

bool SheetWriter::Fits(const PrintLayout& layout) const {
    return layout.labelWidth <= m_cellMm.width() + kFitToleranceMm &&
           layout.labelHeight <= m_cellMm.height() + kFitToleranceMm;
}

bool SheetWriter::Add(const PrintLayout& layout) {
    if (m_failed) return false;
    // m_next is not reset here, so cells skipped beforehand stay empty on the first page.
    if (!m_painter) {
        m_painter = std::make_unique<QPainter>();
        if (!m_painter->begin(m_writer.get())) {
            m_failed = true;
            return false;
        }
        m_pages = 1;
    } else if (m_next == m_layout.columns * m_layout.rows) {
        // A new page waits for a label that needs it, so a full last page is not followed by a
        // blank one.
        if (!m_writer->newPage()) {
            m_failed = true;
            return false;
        }
        ++m_pages;
        m_next = 0;
    }
    const QRectF cell = SheetCellRectMm(m_layout, m_next++);
    // A 50 mm label in a 62 mm cell starting at 10 mm begins at 16 mm, or 1600 units.
    const QPointF origin((cell.left() + (cell.width() - layout.labelWidth) / 2) * kUnitsPerMm,
                         (cell.top() + (cell.height() - layout.labelHeight) / 2) * kUnitsPerMm);
    PaintPrintLayout(*m_painter, layout, origin, kUnitsPerMm, true);
    return true;
}

bool SheetWriter::Finish() {
    if (m_failed) return false;
    if (!m_painter) {
        m_painter = std::make_unique<QPainter>();
        if (!m_painter->begin(m_writer.get())) return false;
        m_pages = 1;
    }
    return m_painter->end();
}

}  // namespace tarvelon
