#pragma once

#include <QSizeF>
#include <memory>

#include "render/print_geometry.h"

class QIODevice;
class QPainter;
class QPdfWriter;

namespace tarvelon {

/// A page of labels: its size, the grid of cells, the white around the page's edge and
/// between cells. Every length in millimetres.
struct SheetLayout {
    QSizeF pageMm;
    int columns = 3;
    int rows = 8;
    double marginsMm = 10.0;
    double gapMm = 2.0;
};

/// The size of one cell; not positive in either direction when the grid does not fit.
QSizeF SheetCellMm(const SheetLayout& layout);

/// Writes labels into the cells of a PDF sheet, left to right and top to bottom, starting a
/// new page when one is full. Each page goes out to the device when the next one begins, so
/// memory stays bounded whatever the number of labels.
class SheetWriter {
  public:
    /// device stays owned by the caller and open for writing until Finish.
    SheetWriter(QIODevice* device, const SheetLayout& layout);
    ~SheetWriter();
    SheetWriter(const SheetWriter&) = delete;
    SheetWriter& operator=(const SheetWriter&) = delete;

    /// True when a layout (millimetres, kVectorDevice) fits the cell.
    bool Fits(const PrintLayout& layout) const;
    /// Puts the layout, centred, into the next cell. Precondition: Fits(layout). False when
    /// the PDF writer fails.
    bool Add(const PrintLayout& layout);
    /// Ends the document (an empty list still gives one blank page). False on failure.
    bool Finish();
    int Pages() const { return m_pages; }

  private:
    SheetLayout m_layout;
    QSizeF m_cellMm;
    std::unique_ptr<QPdfWriter> m_writer;
    std::unique_ptr<QPainter> m_painter;
    int m_next = 0;  ///< cells used on the current page
    int m_pages = 0;
    bool m_failed = false;
};

}  // namespace tarvelon
