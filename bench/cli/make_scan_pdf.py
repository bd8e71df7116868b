#!/usr/bin/python3
"""Writes a PDF of letter pages scanned at 300 dpi: each page one 8-bit grey picture, white,
with one symbol pasted from a 24-bit BMP (drawn by tarvelon) at a place that moves with the
page number.

    make_scan_pdf.py OUT.pdf PAGES SYMBOL1.bmp [SYMBOL2.bmp ...]   (symbols used in turn)
"""
import struct
import sys
import zlib

DPI = 300
WIDTH_PX, HEIGHT_PX = 2550, 3300  # 8.5 x 11 inches


def read_bmp_grey(path):
    data = open(path, "rb").read()
    offset, = struct.unpack_from("<I", data, 10)
    width, height = struct.unpack_from("<ii", data, 18)
    bits, = struct.unpack_from("<H", data, 28)
    assert bits == 24, "expects a 24-bit BMP"
    row_bytes = (width * 3 + 3) // 4 * 4
    rows = []
    for y in range(abs(height)):
        src = y if height < 0 else abs(height) - 1 - y
        row = data[offset + src * row_bytes: offset + src * row_bytes + width * 3]
        rows.append(bytes(row[x * 3 + 1] for x in range(width)))  # green is grey
    return width, rows


def page_picture(symbol, page):
    width, rows = symbol
    left = 150 + (page * 97) % max(1, WIDTH_PX - width - 300)
    top = 300 + (page * 211) % (HEIGHT_PX - len(rows) - 600)
    white = b"\xff" * WIDTH_PX
    lines = []
    for y in range(HEIGHT_PX):
        if top <= y < top + len(rows):
            row = rows[y - top]
            lines.append(white[:left] + row + white[left + width:])
        else:
            lines.append(white)
    return zlib.compress(b"".join(lines), 6)


def main():
    out, pages = sys.argv[1], int(sys.argv[2])
    symbols = [read_bmp_grey(p) for p in sys.argv[3:]]
    objects = []  # bodies, numbered from 1

    def add(body):
        objects.append(body)
        return len(objects)

    catalog = add(None)
    tree = add(None)
    kids = []
    w_pt, h_pt = WIDTH_PX * 72 // DPI, HEIGHT_PX * 72 // DPI
    for page in range(pages):
        picture = page_picture(symbols[page % len(symbols)], page)
        image = add(b"<< /Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace "
                    b"/DeviceGray /BitsPerComponent 8 /Filter /FlateDecode /Length %d >>\n"
                    b"stream\n" % (WIDTH_PX, HEIGHT_PX, len(picture)) + picture +
                    b"\nendstream")
        content = b"q %d 0 0 %d 0 0 cm /Im0 Do Q" % (w_pt, h_pt)
        contents = add(b"<< /Length %d >>\nstream\n%s\nendstream" % (len(content), content))
        kids.append(add(b"<< /Type /Page /Parent %d 0 R /MediaBox [0 0 %d %d] /Resources "
                        b"<< /XObject << /Im0 %d 0 R >> >> /Contents %d 0 R >>" %
                        (tree, w_pt, h_pt, image, contents)))
    objects[catalog - 1] = b"<< /Type /Catalog /Pages %d 0 R >>" % tree
    objects[tree - 1] = b"<< /Type /Pages /Kids [%s] /Count %d >>" % (
        b" ".join(b"%d 0 R" % k for k in kids), len(kids))

    body = bytearray(b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")
    offsets = []
    for number, obj in enumerate(objects, 1):
        offsets.append(len(body))
        body += b"%d 0 obj\n" % number + obj + b"\nendobj\n"
    xref = len(body)
    body += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for offset in offsets:
        body += b"%010d 00000 n \n" % offset
    body += b"trailer\n<< /Size %d /Root %d 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (
        len(objects) + 1, catalog, xref)
    open(out, "wb").write(body)


if __name__ == "__main__":
    main()
