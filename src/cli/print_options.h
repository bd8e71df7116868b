#pragma once

#include <QSizeF>
#include <QString>
#include <optional>

#include "cli/cli_support.h"
#include "canvas/print_file.h"
#include "render/print_geometry.h"
#include "symbology/code39_variants.h"

namespace tarvelon {

/// The options of print geometry as given on the command line.
struct PrintRequest {
    bool active = false;  ///< some print option was given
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
    double marginsMm = 10.0;
    double gapMm = 2.0;
    bool sheetLayoutGiven = false;  ///< --grid, --margins or --gap
};

/// One draw in print geometry, as RunDraw read it.
struct PrintJob {
    PrintRequest print;
    QString output;
    QString batchList;
    bool batch = false;
    QString data;
    bool hasData = false;
    bool fullAscii = false;  ///< the data spelt in Full ASCII before it is laid out
    Variant variant = Variant::None;  ///< the application standard the data is drawn as
    bool vinPrefix = false;           ///< a VIN's symbol with the "I" vehicles often carry
};

/// When arg is a print option, reads its value into request and returns true, with
/// *status kExitUsage (the message printed) when the value is refused and -1 otherwise.
bool ParsePrintOption(const QString& arg, Arguments& args, PrintRequest* request, int* status);

/// Checks what only the whole set of options shows (the ratio against the module, the bar
/// reduction against the module, a grid that fits its page); kExitOk, or kExitUsage with the
/// message printed. Nothing is written before this passes.
int CheckPrintRequest(const PrintRequest& request);

/// Draws in print geometry: one file, a directory of files, or a sheet PDF.
int RunPrintDraw(const PrintJob& job);

extern const char kPrintHelp[];

}  // namespace tarvelon
