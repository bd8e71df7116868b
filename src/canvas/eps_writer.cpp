#include <QString>
#include <cmath>

#include "canvas/qt_text.h"
#include "canvas/print_file.h"

namespace tarvelon {
namespace {

constexpr double kPointsPerMm = 72.0 / kMmPerInch;

QString Number(double value) { return QString::number(value, 'f', 4); }

// A PostScript string literal: backslash, parentheses escaped (the data is Code 39, so
// plain ASCII).
QString PsString(const QString& text) {
    QString escaped;
    for (const QChar c : text) {
        if (c == u'\\' || c == u'(' || c == u')') escaped += u'\\';
        escaped += c;
    }
    return u'(' + escaped + u')';
}

}  // namespace

// Encapsulated PostScript in millimetres: the bounding box in points (whole points, with
// the exact size in the HiResBoundingBox), a white background, one rectfill per bar. The
// layout's y grows downwards, PostScript's upwards, so every y is taken from the top.
QByteArray EncodePrintEps(const PrintLayout& layout) {
    const double widthPt = layout.labelWidth * kPointsPerMm;
    const double heightPt = layout.labelHeight * kPointsPerMm;
    QString eps;
    eps += QStringLiteral("%!PS-Adobe-3.0 EPSF-3.0\n");
    eps += QStringLiteral("%%Creator: Tarvelon\n");
    eps += QStringLiteral("%%BoundingBox: 0 0 %1 %2\n")
               .arg(int(std::ceil(widthPt - 1e-6)))
               .arg(int(std::ceil(heightPt - 1e-6)));
    eps += QStringLiteral("%%HiResBoundingBox: 0 0 %1 %2\n").arg(Number(widthPt), Number(heightPt));
    eps += QStringLiteral("%%LanguageLevel: 2\n%%EndComments\n");
    eps += QStringLiteral("gsave\n72 25.4 div dup scale\n");
    eps += QStringLiteral("1 setgray 0 0 %1 %2 rectfill\n0 setgray\n")
               .arg(Number(layout.labelWidth), Number(layout.labelHeight));
    const QString y = Number(layout.labelHeight - layout.barsTop - layout.barsHeight);
    const QString height = Number(layout.barsHeight);
    for (const PrintBar& bar : layout.bars)
        eps += QStringLiteral("%1 %2 %3 %4 rectfill\n")
                   .arg(Number(bar.left), y, Number(bar.width), height);
    if (!layout.text.empty()) {
        eps += QStringLiteral("/Helvetica findfont %1 scalefont setfont\n")
                   .arg(Number(layout.textSize));
        eps += QStringLiteral("%1 dup stringwidth pop 2 div %2 exch sub %3 moveto show\n")
                   .arg(PsString(ToQString(layout.text)), Number(layout.textCentreX),
                        Number(layout.labelHeight - layout.textBaseline));
    }
    eps += QStringLiteral("grestore\nshowpage\n%%EOF\n");
    return eps.toLatin1();
}

}  // namespace tarvelon
