#!/usr/bin/python3
"""Writes a white page of WIDTH x HEIGHT pixels with a drawing on it, as an 8-bit grey or RGB PNG.

Usage: make_page.py DRAWING.png OUT.png WIDTH HEIGHT TOP grey|rgb
DRAWING is an 8-bit grey PNG (as `tarvelon draw` writes); it is placed centred across the page
with its top TOP rows down, or centred both ways when TOP is "centre". The page is written here,
row by row, because ImageMagick's own limits stop short of 64 megapixels.
"""
import struct
import sys
import zlib


def chunks(data):
    at = 8
    while at < len(data):
        n, kind = struct.unpack(">I4s", data[at:at + 8])
        yield kind, data[at + 8:at + 8 + n]
        at += 12 + n


def grey_rows(path):
    data = open(path, "rb").read()
    header = next(c for k, c in chunks(data) if k == b"IHDR")
    w, h, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", header)
    assert (depth, colour, interlace) == (8, 0, 0), "expects 8-bit grey, not interlaced"
    raw = zlib.decompress(b"".join(c for k, c in chunks(data) if k == b"IDAT"))
    rows, prev = [], bytearray(w)
    for y in range(h):
        f, r = raw[y * (w + 1)], bytearray(raw[y * (w + 1) + 1:(y + 1) * (w + 1)])
        for x in range(w):
            a = r[x - 1] if x else 0
            b, c = prev[x], prev[x - 1] if x else 0
            if f == 1:
                r[x] = (r[x] + a) & 255
            elif f == 2:
                r[x] = (r[x] + b) & 255
            elif f == 3:
                r[x] = (r[x] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                r[x] = (r[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(r))
        prev = r
    return w, h, rows


def main():
    drawing, out, width, height, top, kind = sys.argv[1:7]
    width, height = int(width), int(height)
    w, h, rows = grey_rows(drawing)
    top = (height - h) // 2 if top == "centre" else int(top)
    left = (width - w) // 2
    channels = 1 if kind == "grey" else 3
    assert 0 <= left and 0 <= top and top + h <= height
    z = zlib.compressobj(6)
    white = b"\0" + b"\xff" * (channels * width)
    out_parts = []
    for y in range(height):
        if top <= y < top + h:
            line = bytearray(b"\xff" * (channels * width))
            grey = rows[y - top]
            line[channels * left:channels * (left + w)] = (
                grey if channels == 1 else bytes(v for g in grey for v in (g, g, g)))
            out_parts.append(z.compress(b"\0" + bytes(line)))
        else:
            out_parts.append(z.compress(white))
    out_parts.append(z.flush())

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    colour_type = 0 if channels == 1 else 2
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0))
    open(out, "wb").write(png + chunk(b"IDAT", b"".join(out_parts)) + chunk(b"IEND", b""))


main()
