#pragma once

#include <QByteArray>
#include <QList>
#include <QRect>

namespace tarvelon::testing {

/// A one-page PDF of letter size (612 x 792 points, 2550 x 3300 pixels at 300 dpi) of black
/// rectangles given in pixels at 300 dpi from the top left, drawn inside `groups` transparency
/// groups of the whole page nested in one another: poppler renders each group into a bitmap
/// of its own the size of the page, so that every group adds about 5 bytes a pixel to what
/// the page takes to render, and nothing to what it shows.
inline QByteArray GroupedPdf(const QList<QRect>& rects, int groups) {
    QByteArray bars = "0 0 0 rg 0.24 0 0 0.24 0 0 cm\n";
    for (const QRect& rect : rects) {
        bars += QByteArray::number(rect.x()) + ' ' +
                QByteArray::number(3300 - rect.y() - rect.height()) + ' ' +
                QByteArray::number(rect.width()) + ' ' + QByteArray::number(rect.height()) +
                " re f\n";
    }
    QByteArray out = "%PDF-1.4\n";
    QList<qsizetype> at;
    const auto object = [&](const QByteArray& body) {
        at << out.size();
        out += QByteArray::number(at.size()) + " 0 obj\n" + body + "\nendobj\n";
        return at.size();
    };
    const auto stream = [](const QByteArray& dictionary, const QByteArray& data) {
        return "<< " + dictionary + " /Length " + QByteArray::number(data.size()) +
               " >>\nstream\n" + data + "\nendstream";
    };
    object("<< /Type /Catalog /Pages 2 0 R >>");
    object("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    // The page, then its content, then the groups from the outermost in.
    const auto groupResources = [](int number) {
        return "/Resources << /XObject << /G " + QByteArray::number(number) + " 0 R >> >>";
    };
    object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R " +
           (groups > 0 ? groupResources(5) : QByteArray()) + " >>");
    object(stream("", groups > 0 ? "/G Do" : bars));
    for (int g = 0; g < groups; ++g) {
        const bool innermost = g == groups - 1;
        object(stream("/Type /XObject /Subtype /Form /BBox [0 0 612 792] "
                      "/Group << /S /Transparency /I true >> " +
                          (innermost ? QByteArray() : groupResources(6 + g)),
                      innermost ? bars : "/G Do"));
    }
    const qsizetype xref = out.size();
    out += "xref\n0 " + QByteArray::number(at.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype offset : at)
        out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(at.size() + 1) +
           " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

}  // namespace tarvelon::testing
