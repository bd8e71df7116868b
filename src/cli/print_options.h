#pragma once

#include <QSizeF>
#include <QString>
#include <optional>
#include <span>

#include "canvas/print_file.h"
#include "canvas/sheet_writer.h"
#include "cli/cli_support.h"
#include "cli/option_table.h"
#include "lang/catalogue.h"
#include "render/print_geometry.h"
#include "symbology/code39_variants.h"

namespace tarvelon {

/// The options of print geometry as given on the command line.
struct PrintRequest {
    bool active = false;  ///< some print option was given
    bool quietZoneGiven = false;  ///< --quiet-zone
    PrintSettings settings;
    int dpi = kDefaultDpi;
    std::optional<PrintFormat> format;  ///< --format pdf / eps (or png, svg with print options)
    QString moduleText, reductionText;  ///< as typed, for messages
    // A sheet of labels.
    bool sheet = false;
    QString sheetName;
    QSizeF pageMm;
    int columns = 3;
    int rows = 8;
    SheetMargins marginsMm;
    double gapMm = 2.0;
    std::optional<QSizeF> pitchMm;  ///< --pitch
    bool sheetLayoutGiven = false;  ///< --grid, --margins or --gap
    int copies = 1;                 ///< --copies: cells each label takes
    int skip = 0;                   ///< --skip: cells left empty at the start of the sheet
    QString sheetOnlyOption;        ///< the first of --pitch, --copies, --skip given

    SheetLayout Layout() const;
};

/// The print options of draw, each with what it sets.
std::span<const OptionRow<PrintRequest>> PrintOptions();

/// Checks what only the whole set of options shows (the ratio against the module, the bar
/// reduction against the module, a grid that fits its page); kExitOk, or kExitUsage with the
/// message printed. Nothing is written before this passes.
int CheckPrintRequest(const PrintRequest& request);

extern const MessageKey kPrintHelp;

}  // namespace tarvelon
