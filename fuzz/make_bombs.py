#!/usr/bin/python3
"""Writes crafted pictures that cost a careless reader time or memory out of proportion to
their size, into the folder given:
  png-idat-bomb.png       1 x 1 pixel, its compressed data then inflating to GIGABYTES more
  jpeg-many-scans.jpg     a progressive JPEG of SCANS scans (one scan repeated)
Usage: make_bombs.py FOLDER [GIGABYTES [SCANS [SIDE]]]
Small ones (make_bombs.py DIR 0.0625 1000 64) are kept in fuzz/regressions."""
import io
import struct
import sys
import zlib
from pathlib import Path


def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))


def idat_bomb(gigabytes):
    # The image's one row (filter byte, one grey sample), then megabytes of zeros: each
    # megabyte deflated once and flushed, so that its compressed bytes stand alone and repeat.
    head = zlib.compressobj(9)
    start = head.compress(b'\0\xff') + head.flush(zlib.Z_FULL_FLUSH)
    block = zlib.compressobj(9, zlib.DEFLATED, -15)
    megabyte = block.compress(b'\0' * (1 << 20)) + block.flush(zlib.Z_FULL_FLUSH)
    count = max(1, int(gigabytes * 1024))
    # The stream's end: an empty last block; its checksum is not what a reader gets to.
    data = start + megabyte * count + b'\x03\x00' + b'\0\0\0\0'
    out = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', 1, 1, 8, 0, 0, 0, 0))
    for at in range(0, len(data), 1 << 20):
        out += chunk(b'IDAT', data[at:at + (1 << 20)])
    return out + chunk(b'IEND', b'')


def many_scans(scans, side):
    from PIL import Image
    picture = Image.new('L', (side, side), 255)
    buffer = io.BytesIO()
    picture.save(buffer, 'JPEG', progressive=True, quality=90)
    jpeg = buffer.getvalue()
    # The shortest scan, from its marker to the next scan's (or the end-of-image marker), said
    # again and again before the end.
    starts = []
    at = jpeg.find(b'\xff\xda')
    while at >= 0:
        starts.append(at)
        at = jpeg.find(b'\xff\xda', at + 2)
    ends = starts[1:] + [len(jpeg) - 2]
    scan = min((jpeg[a:b] for a, b in zip(starts, ends)), key=len)
    return jpeg[:-2] + scan * max(0, scans - len(starts)) + b'\xff\xd9'


def main():
    folder = Path(sys.argv[1])
    gigabytes = float(sys.argv[2]) if len(sys.argv) > 2 else 4
    scans = int(sys.argv[3]) if len(sys.argv) > 3 else 1000
    side = int(sys.argv[4]) if len(sys.argv) > 4 else 4096
    folder.mkdir(parents=True, exist_ok=True)
    (folder / 'png-idat-bomb.png').write_bytes(idat_bomb(gigabytes))
    (folder / 'jpeg-many-scans.jpg').write_bytes(many_scans(scans, side))


if __name__ == '__main__':
    main()
