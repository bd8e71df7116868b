#pragma once

#include <QFont>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSize>

#include "render/canvas.h"

class QPainter;

namespace tarvelon {

/// The canvas on a QImage: a persistent RGB image of the inner area on a white background,
/// with an optional background picture. Every canvas pixel is `scale` x `scale` image pixels,
/// and printed text is scaled with it, so a scaled drawing stays crisp.
class QImageCanvas : public Canvas {
  public:
    /// Inner area of the canvas at its design size, in pixels.
    static constexpr QSize kDesignSizePx{405, 63};

    explicit QImageCanvas(QSize sizePx = kDesignSizePx, int scale = 1);

    void Cls() override;
    double CurrentX() const override { return m_x; }
    double CurrentY() const override { return m_y; }
    void SetCurrentX(double x) override { m_x = x; }
    void SetCurrentY(double y) override { m_y = y; }
    void Print(std::u16string_view text, PrintForm form) override;
    void Line(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
              Colour colour) override;
    Colour Point(std::int32_t x, std::int32_t y) const override;

    /// Discards the drawing, makes picture the background (one picture pixel per canvas
    /// pixel) and resizes the canvas to it. Transparent parts show the white background.
    void SetPicture(const QImage& picture);
    /// The background picture; null when none is set.
    const QImage& Picture() const { return m_picture; }
    /// Resizes the inner area (keeping any picture) and clears it.
    void Resize(QSize sizePx);

    /// The persistent image: background, picture and drawings, scale x scale per pixel.
    const QImage& Image() const { return m_image; }
    QSize SizePx() const { return m_sizePx; }
    int Scale() const { return m_scale; }

    /// Where text has been painted since the last Cls, in canvas pixels; empty when none.
    QRectF PrintedBounds() const { return m_printedBounds; }
    /// The font that Print uses: the application's default font.
    QFont Font() const;

  private:
    void FillCell(std::int32_t x, std::int32_t y, QRgb rgb);
    // Gives the canvas its own image before the first drawing over a shared picture.
    void PrepareToDraw();
    // Paints text as drawText would at baseline, a few glyphs at a time.
    void DrawInPieces(QPainter& painter, const QString& text, const QFont& font, QPointF baseline);

    QSize m_sizePx;
    int m_scale;
    QImage m_image;
    QImage m_picture;
    bool m_sharesPicture = false;  // m_image is m_picture itself, nothing drawn over it
    double m_x = 0;
    double m_y = 0;
    QRectF m_printedBounds;
};

/// The picture as opaque RGB32, its transparent parts shown over white, as on the canvas.
QImage OpaqueOverWhite(const QImage& picture);

/// Converts between 0x00BBGGRR colours and Qt's 0xAARRGGBB.
QRgb ToQRgb(Colour colour);
Colour FromQRgb(QRgb rgb);

}  // namespace tarvelon
