#!/usr/bin/python3
"""Writes PDFs that take a renderer more time or memory than any page should, once, into the
folder given (the build tree): a page whose content stream inflates to 1 GB, four pages that
share one stream of graphics states saved 300,000 deep, and a page whose text names a font
the file does not hold (the system's font lookup finds one)."""
import os
import sys
import zlib


def pdf(pages, stream, filtered, resources=b""):
    kids = b" ".join(b"%d 0 R" % (4 + i) for i in range(pages))
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>",
               b"<< /Type /Pages /Kids [" + kids + b"] /Count %d >>" % pages,
               b"<< /Length %d" % len(stream) + (b" /Filter /FlateDecode" if filtered else b"")
               + b" >>\nstream\n" + stream + b"\nendstream"]
    for _ in range(pages):
        objects.append(b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 3 0 R"
                       + resources + b" >>")
    out = bytearray(b"%PDF-1.4\n")
    at = []
    for number, body in enumerate(objects, 1):
        at.append(len(out))
        out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    out += b"".join(b"%010d 00000 n \n" % offset for offset in at)
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    return bytes(out)


def write(folder, name, make):
    path = os.path.join(folder, name)
    if os.path.exists(path):
        return
    data = make()
    with open(path + ".part", "wb") as out:
        out.write(data)
    os.replace(path + ".part", path)


def inflating():
    packer = zlib.compressobj(9)
    piece = b"q Q " * (1 << 18)  # 1 MB of saving and restoring the graphics state
    stream = b"".join(packer.compress(piece) for _ in range(1024)) + packer.flush()
    return pdf(1, stream, True)


def nested():
    return pdf(4, zlib.compress(b"q " * 300000 + b"Q " * 300000, 9), True)


def unembedded_font():
    font = (b" /Resources << /Font << /F1 << /Type /Font /Subtype /TrueType"
            b" /BaseFont /Verdana-Bold /FirstChar 32 /LastChar 126"
            b" /Encoding /WinAnsiEncoding >> >> >>")
    return pdf(1, b"BT /F1 24 Tf 72 700 Td (Not embedded) Tj ET", False, font)


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    write(folder, "inflating-1gb.pdf", inflating)
    write(folder, "nested-300000.pdf", nested)
    write(folder, "unembedded-font.pdf", unembedded_font)


if __name__ == "__main__":
    main()
