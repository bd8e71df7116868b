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
    const double width =
        (layout.pageMm.width() - 2 * layout.marginsMm - (layout.columns - 1) * layout.gapMm) /
        layout.columns;
    const double height =
        (layout.pageMm.height() - 2 * layout.marginsMm - (layout.rows - 1) * layout.gapMm) /
        layout.rows;
    return {width, height};
}

SheetWriter::SheetWriter(QIODevice* device, const SheetLayout& layout)
    : m_layout(layout),
      m_cellMm(SheetCellMm(layout)),
      m_writer(std::make_unique<QPdfWriter>(device)) {
    m_writer->setResolution(kSheetDpi);
    m_writer->setCreator(QStringLiteral("Tarvelon"));
    m_writer->setPageLayout(QPageLayout(
        QPageSize(layout.pageMm, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch),
        QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
}

SheetWriter::~SheetWriter() {
    if (m_painter && m_painter->isActive()) m_painter->end();
}

bool SheetWriter::Fits(const PrintLayout& layout) const {
    return layout.labelWidth <= m_cellMm.width() + kFitToleranceMm &&
           layout.labelHeight <= m_cellMm.height() + kFitToleranceMm;
}

bool SheetWriter::Add(const PrintLayout& layout) {
    if (m_failed) return false;
    if (!m_painter) {
        m_painter = std::make_unique<QPainter>();
        if (!m_painter->begin(m_writer.get())) {
            m_failed = true;
            return false;
        }
        m_pages = 1;
    } else if (m_next == m_layout.columns * m_layout.rows) {
        if (!m_writer->newPage()) {
            m_failed = true;
            return false;
        }
        ++m_pages;
        m_next = 0;
    }
    const int column = m_next % m_layout.columns;
    const int row = m_next / m_layout.columns;
    ++m_next;
    const double cellLeft = m_layout.marginsMm + column * (m_cellMm.width() + m_layout.gapMm);
    const double cellTop = m_layout.marginsMm + row * (m_cellMm.height() + m_layout.gapMm);
    const QPointF origin((cellLeft + (m_cellMm.width() - layout.labelWidth) / 2) * kUnitsPerMm,
                         (cellTop + (m_cellMm.height() - layout.labelHeight) / 2) * kUnitsPerMm);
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
