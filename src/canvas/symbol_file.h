#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>
#include <string_view>

#include "files/file_format.h"
#include "render/draw_barcode.h"

namespace tarvelon {

class QImageCanvas;

/// The file formats that draw writes.
enum class SymbolFormat { Png, Bmp, Svg };

/// The symbol format of a file format (files/file_format.h); nullopt for PDF and EPS, which
/// only print geometry writes.
std::optional<SymbolFormat> SymbolFormatOf(std::optional<FileFormat> format);
FileFormat FileFormatOf(SymbolFormat format);
QString FormatExtension(SymbolFormat format);

/// One symbol's file contents, or why there are none.
struct EncodedSymbol {
    QByteArray bytes;  ///< the whole file; empty when refused
    QString error;     ///< the renderer's error text, or why the symbol is too large
    bool ok() const { return error.isEmpty(); }
};

/// Draws symbols with DrawBarcode on a QImageCanvas sized to fit them and encodes the
/// canvas as a file. One encoder serves one thread; it reuses its canvas between symbols.
struct TextFace;

class SymbolEncoder {
  public:
    /// scale: 1..20 output pixels per canvas pixel (SVG keeps canvas units and scales its
    /// outer size).
    SymbolEncoder(const BarOptions& options, int scale, SymbolFormat format);
    ~SymbolEncoder();
    SymbolEncoder(const SymbolEncoder&) = delete;
    SymbolEncoder& operator=(const SymbolEncoder&) = delete;

    /// Empty data is refused too: the renderer draws nothing for it.
    EncodedSymbol Encode(std::u16string_view data);

    /// From now on, draws PNG symbols with text (the human-readable line, the check
    /// character's "_C") on plain pixels with the text printed in face, the canvas font's face kept
    /// for this scale (faces/kept_faces.h), which must outlive its use; null: on the canvas again.
    /// The files are the same; data the face cannot draw goes to the canvas.
    void PrintLineIn(const TextFace* face) { m_face = face; }

  private:
    BarOptions m_options;
    int m_scale;
    SymbolFormat m_format;
    int m_heightPx;
    bool m_heightSettled = false;  // m_heightPx fits the line
    std::unique_ptr<QImageCanvas> m_canvas;
    const TextFace* m_face = nullptr;
};

}  // namespace tarvelon
