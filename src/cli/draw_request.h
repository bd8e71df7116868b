#pragma once

#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "canvas/symbol_file.h"
#include "cli/print_options.h"
#include "files/batch_files.h"
#include "render/draw_barcode.h"
#include "symbology/code39_variants.h"

namespace tarvelon {

/// Everything draw was asked for, as its options gave it; what was not given is empty.
struct DrawRequest {
    BarOptions options;
    int scale = 1;
    std::optional<QString> output;       ///< -o FILE, DIR or "-"
    std::optional<QString> batchList;    ///< --batch LIST
    std::optional<QString> data;         ///< DATA
    std::optional<SymbolFormat> format;  ///< --format png, bmp or svg
    bool fullAscii = false;              ///< the data spelt in Full ASCII before it is drawn
    Variant variant = Variant::None;     ///< the application standard the data is drawn as
    bool vinPrefix = false;              ///< a VIN's symbol with the "I" vehicles often carry
    PrintRequest print;
    std::optional<BatchNaming> names;  ///< --names
    bool replace = false;              ///< --replace

    bool Batch() const { return batchList.has_value(); }
    const QString& Output() const { return *output; }
    /// The list's name in messages: "standard input" for "-".
    QString ListName() const;
};

/// Before a batch of files writes anything into its directory: the files an earlier batch
/// left there into earlier. kExitOk when the batch may go on (there are none, or --replace
/// was given); otherwise kExitUsage with the message printed.
int CheckEarlierBatch(const DrawRequest& request, std::vector<std::string>* earlier);

/// Once a batch of files is done: its index written (atomically) into the directory, and
/// when the batch is whole and --replace was given, the earlier batch's files that it did
/// not write again removed. Empty on success, else the message to print.
QString FinishBatchFiles(const DrawRequest& request, const BatchIndex& index, bool whole);

/// Draws in print geometry: one file, a directory of files, or a sheet PDF.
int RunPrintDraw(const DrawRequest& request);

}  // namespace tarvelon
