#!/usr/bin/python3
"""Writes a PDF with one page per picture, each an 8-bit grey image scanned at 96 dpi, so that
`tarvelon read --dpi D` renders it at D / 96 times its pixels:

    photos_pdf.py OUT.pdf PICTURE...     (needs ImageMagick's convert and identify)
"""
import subprocess, sys, zlib
photos = sys.argv[2:]
objects = []
def add(b):
    objects.append(b); return len(objects)
catalog = add(None); tree = add(None); kids = []
for p in photos:
    w = int(subprocess.run(['identify','-format','%w',p],capture_output=True).stdout)
    h = int(subprocess.run(['identify','-format','%h',p],capture_output=True).stdout)
    grey = subprocess.run(['convert',p,'-colorspace','Gray','-depth','8','gray:-'],capture_output=True).stdout
    pic = zlib.compress(grey, 6)
    w_pt, h_pt = w * 72 // 96, h * 72 // 96   # scanned at 96 dpi
    image = add(b"<< /Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode /Length %d >>\nstream\n" % (w, h, len(pic)) + pic + b"\nendstream")
    content = b"q %d 0 0 %d 0 0 cm /Im0 Do Q" % (w_pt, h_pt)
    contents = add(b"<< /Length %d >>\nstream\n%s\nendstream" % (len(content), content))
    kids.append(add(b"<< /Type /Page /Parent %d 0 R /MediaBox [0 0 %d %d] /Resources << /XObject << /Im0 %d 0 R >> >> /Contents %d 0 R >>" % (tree, w_pt, h_pt, image, contents)))
objects[catalog-1] = b"<< /Type /Catalog /Pages %d 0 R >>" % tree
objects[tree-1] = b"<< /Type /Pages /Kids [%s] /Count %d >>" % (b" ".join(b"%d 0 R" % k for k in kids), len(kids))
body = bytearray(b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n"); offs = []
for n, o in enumerate(objects, 1):
    offs.append(len(body)); body += b"%d 0 obj\n" % n + o + b"\nendobj\n"
x = len(body)
body += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects)+1)
for o in offs: body += b"%010d 00000 n \n" % o
body += b"trailer\n<< /Size %d /Root %d 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects)+1, catalog, x)
open(sys.argv[1],'wb').write(body)
