#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "render/canvas.h"

namespace tarvelon::testing {

/// A canvas in plain memory that also logs the drawing calls, so tests can check both the
/// pixels and the order of operations. Printed text advances the pen by a fixed 8 pixels per
/// code unit and 16 pixels per line; it paints no pixels.
class MemoryCanvas : public Canvas {
public:
    struct LineCall {
        std::int32_t x1, y1, x2, y2;
        Colour colour;
    };

    MemoryCanvas(int width, int height) : m_width(width), m_height(height) { Cls(); }

    static constexpr double kCharAdvance = 8;
    static constexpr double kLineHeight = 16;

    void Cls() override {
        m_pixels.assign(std::size_t(m_width) * m_height, kWhite);
        m_x = m_y = 0;
        log.push_back(u"Cls");
        lines.clear();
    }
    double CurrentX() const override { return m_x; }
    double CurrentY() const override { return m_y; }
    void SetCurrentX(double x) override {
        m_x = x;
        log.push_back(u"CurrentX=" + Number(x));
    }
    void SetCurrentY(double y) override {
        m_y = y;
        log.push_back(u"CurrentY=" + Number(y));
    }
    void Print(std::u16string_view text, PrintForm form) override {
        log.push_back(u"Print(" + std::u16string(text) + (form == PrintForm::EndLine ? u",end" : u",stay") +
                      u")@" + Number(m_x) + u"," + Number(m_y));
        if (form == PrintForm::StayOnLine) {
            m_x += kCharAdvance * double(text.size());
        } else {
            m_x = 0;
            m_y += kLineHeight;
        }
    }
    void Line(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, Colour colour) override {
        lines.push_back({x1, y1, x2, y2, colour});
        if (x1 != x2 || x1 < 0 || x1 >= m_width) return;
        for (std::int64_t y = y1; y < y2; ++y) Set(x1, static_cast<std::int32_t>(y), colour);
    }
    Colour Point(std::int32_t x, std::int32_t y) const override {
        ++pointReads;
        rowsRead.insert(y);
        if (x < 0 || y < 0 || x >= m_width || y >= m_height) return kOutside;
        return m_pixels[std::size_t(y) * m_width + x];
    }

    void Set(std::int32_t x, std::int32_t y, Colour colour) {
        if (x >= 0 && y >= 0 && x < m_width && y < m_height) m_pixels[std::size_t(y) * m_width + x] = colour;
    }
    int Width() const { return m_width; }
    /// The pixels, row after row, Width() to a row.
    const Colour* Pixels() const { return m_pixels.data(); }
    int Height() const { return m_height; }

    /// Log entries other than lines, as UTF-16 text ("Cls", "CurrentX=49", "Print(A1,stay)@49,50").
    std::vector<std::u16string> log;
    std::vector<LineCall> lines;
    mutable std::int64_t pointReads = 0;
    mutable std::set<std::int32_t> rowsRead;

private:
    static std::u16string Number(double v) {
        const std::string s = std::to_string(static_cast<long long>(v));
        return std::u16string(s.begin(), s.end());
    }

    int m_width, m_height;
    std::vector<Colour> m_pixels;
    double m_x = 0, m_y = 0;
};

/// Paints one row of bars and spaces from element widths (bar first), starting at `column`.
inline int PaintElements(MemoryCanvas& canvas, int column, int row, const std::vector<int>& widths,
                         Colour barColour = kBlack) {
    bool bar = true;
    for (int w : widths) {
        for (int i = 0; i < w; ++i) canvas.Set(column + i, row, bar ? barColour : kWhite);
        column += w;
        bar = !bar;
    }
    return column;
}

}  // namespace tarvelon::testing
