#pragma once

#include <QRectF>
#include <QSizeF>
#include <memory>
#include <optional>

#include "render/print_geometry.h"

class QIODevice;
class QPainter;
class QPdfWriter;

namespace tarvelon {

/// The white along each edge of a page, in millimetres.
struct SheetMargins {
    double top = 10.0;
    double right = 10.0;
    double bottom = 10.0;
    double left = 10.0;
};

/// A page of labels: its size, the grid of cells, the white around the page's edge and
/// between cells. Every length in millimetres. Without a pitch the cells share out the page
/// within the margins; with one, a cell's top-left corner is pitch across and down from its
/// neighbour's (label stock whose labels are spaced wider than they are), the grid starts at
/// the top and left margins, and a cell is the pitch less the gap.
struct SheetLayout {
    QSizeF pageMm;
    int columns = 3;
    int rows = 8;
    SheetMargins marginsMm;
    double gapMm = 2.0;
    std::optional<QSizeF> pitchMm;
};

/// The size of one cell; not positive in either direction when the cells have no room.
QSizeF SheetCellMm(const SheetLayout& layout);
/// Whether the grid fits its page: cells of positive size, and with a pitch, the last
/// column and row inside the right and bottom margins.
bool SheetFits(const SheetLayout& layout);
/// Cell index (0-based, left to right and top to bottom) of a page, in millimetres from the
/// page's top-left corner.
QRectF SheetCellRectMm(const SheetLayout& layout, int index);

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
    /// Leaves the next cells empty (a sheet of which some labels were used), before the
    /// first Add. Precondition: cells below columns x rows.
    void Skip(int cells) { m_next = cells; }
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
