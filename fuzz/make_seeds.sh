#!/usr/bin/env bash
# Makes the fuzzers' seed inputs in the build tree: pictures of a drawn symbol in BMP (24-bit
# and RLE), PNG, JPEG and GIF, TIFF and PDF documents, rows of runs holding symbols, texts and
# argument lists.
# Usage: make_seeds.sh path/to/tarvelon SEEDS_DIR
set -euo pipefail
tarvelon=$(realpath "$1")
out=$2
mkdir -p "$out"/{row_decoder,picture_loader,renderer,command_line,scan_reader,documents}

cd "$out/picture_loader"
"$tarvelon" draw --no-text -o symbol.png A1
"$tarvelon" draw --no-text --no-print-optimize -o symbol.bmp A1
convert symbol.png -quality 95 symbol.jpg
convert symbol.png symbol.gif
convert symbol.png -type Palette -compress RLE BMP3:symbol-rle.bmp
convert -size 48x16 xc:white -fill black -draw 'rectangle 6,0 8,15' -draw 'rectangle 12,0 12,15' \
    -write small.png -write small.gif -write small.jpg BMP3:small.bmp
convert small.png -write PBM:small.pbm -compress none -write PGM:small-plain.pgm \
    +compress -depth 16 PPM:small16.ppm

# Documents: TIFFs of several pages (fax, LZW, tiles, BigTIFF) and a PDF of the symbol.
cd "$out/documents"
small=$out/picture_loader/small.png
convert "$small" "$small" -monochrome -compress Group4 fax.tif
convert "$small" "$small" -compress LZW -define tiff:tile-geometry=16x16 tiles.tif
convert "$small" -compress Zip TIFF64:big.tif
python3 - <<'PY'
stream = b"q 48 0 0 16 0 0 cm BI /W 3 /H 1 /BPC 8 /CS /G ID \x00\xff\x00 EI Q"
objects = [b"<< /Type /Catalog /Pages 2 0 R >>",
           b"<< /Type /Pages /Kids [3 0 R 3 0 R] /Count 2 >>",
           b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 48 16] /Contents 4 0 R >>",
           b"<< /Length %d >>\nstream\n" % len(stream) + stream + b"\nendstream"]
out = bytearray(b"%PDF-1.4\n")
at = []
for i, body in enumerate(objects, 1):
    at.append(len(out))
    out += b"%d 0 obj\n" % i + body + b"\nendobj\n"
xref = len(out)
out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
out += b"".join(b"%010d 00000 n \n" % a for a in at)
out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
open("symbol.pdf", "wb").write(out)
PY

# Rows for the row decoder: a byte per run, the top bits its colour (00 black, 01 white), the
# low five its width less one; symbols drawn with both space widths, and stripes.
python3 - "$out/row_decoder" <<'PY'
import os, sys
patterns = {"*": "010010100", "A": "100001001", "1": "100100001", "Z": "011010000"}
def elements(text, p):
    runs = [(1, 30)]
    for i, c in enumerate(text):
        if i: runs.append((1, 1 + p))
        for k, bit in enumerate(patterns[c]):
            runs.append((k % 2, (3 if bit == "1" else 1) + (p if k % 2 else 0)))
    runs.append((1, 30))
    return bytes((kind << 6) | (width - 1) for kind, width in runs)
out = sys.argv[1]
open(os.path.join(out, "symbol_p1"), "wb").write(elements("*A1*", 1))
open(os.path.join(out, "symbol_p0"), "wb").write(elements("*Z*", 0) + b"\xff" + elements("*1A*", 0))
open(os.path.join(out, "stripes"), "wb").write(bytes([0x00, 0x49]) * 28)
PY

# Texts for the renderer: the options byte, then UTF-16 code units, low byte first.
python3 - "$out/renderer" <<'PY'
import os, sys
out = sys.argv[1]
for name, options, text in [("a1", 3, "A1"), ("checked", 7, "code-39 $/+%"), ("plain", 0, "Z"),
                            ("invalid", 3, "AB*C"), ("cjk", 1, "条码")]:
    open(os.path.join(out, name), "wb").write(bytes([options]) + text.encode("utf-16-le"))
PY

# Argument lists for the command line, NUL between arguments.
cd "$out/command_line"
printf 'read\0a.png' >read
printf 'read\0--at\00019,25\0--tries\0003\0a.png' >read_at
printf 'read\0--all\0a.png\0a.png' >read_all
printf 'draw\0-o\0x.png\0A1' >draw
printf 'draw\0--check\0--scale\0003\0-o\0x.svg\0--\0-42' >draw_svg
printf 'draw\0--format\0bmp\0-o\0out\0--batch\0list.txt' >batch
printf -- '--help' >help

# Luminance pictures for the scan reader: width - 1, height - 1, row padding, then pixels.
cd "$out/scan_reader"
printf '\x3f\x0f\x00\xff\xff\x00\x00\xff\x00\xff\xff\xff\x00' >bars
printf '\x07\x07\x01\x80' >grey
