#!/usr/bin/python3
"""Measures what each PDF page costs its renderer: the address space tarvelon-pdf takes while
it renders the page beyond what it held before (the figure its per-page limit bounds), beside
the page's pixels, one fresh renderer per page so that nothing of an earlier page counts.

    pdf_page_memory.py RENDERER DPI FILE.pdf [FILE.pdf ...]

Prints one line a page: file, page, width x height, pixels, the growth in MB, the growth less
the bytes a pixel given by --per-pixel (default 8) in MB, and how the page ended (ok, grey,
failed, ended: the renderer died, over time or memory).
"""
import os
import socket
import struct
import subprocess
import sys

MEMORY = 1 << 40  # no limit of ours: the page takes what it needs


def status_kb(pid, field):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return 0


def recv_all(sock, size):
    out = bytearray()
    while len(out) < size:
        got = sock.recv(min(1 << 20, size - len(out)))
        if not got:
            raise EOFError
        out += got
    return bytes(out)


def start(renderer, data, dpi):
    ours, theirs = socket.socketpair()
    proc = subprocess.Popen([renderer], stdin=theirs, stdout=theirs, close_fds=True)
    theirs.close()
    ours.sendall(struct.pack("=Q", len(data)) + data + struct.pack("=ii", dpi, 0))
    error, pages = struct.unpack("=ii", recv_all(ours, 8))
    return proc, ours, error, pages


def measure(renderer, path, dpi, per_pixel, op):
    data = open(path, "rb").read()
    proc, sock, error, pages = start(renderer, data, dpi)
    sock.close()
    proc.wait()
    if error != 0:
        print(f"{path}\t-\topen error {error}")
        return
    for index in range(pages):
        proc, sock, _, _ = start(renderer, data, dpi)
        sock.sendall(b"S" + struct.pack("=i", index))
        w, h = struct.unpack("=qq", recv_all(sock, 16))
        before = status_kb(proc.pid, "VmSize")
        sock.sendall(op + struct.pack("=iq", index, MEMORY))
        how = "ended"
        try:
            outcome, = struct.unpack("=i", recv_all(sock, 4))
            if outcome != 0:
                how = "failed"
            else:
                iw, ih = struct.unpack("=ii", recv_all(sock, 8))
                grey = op == b"G" and recv_all(sock, 1) == b"\x01"
                peak = status_kb(proc.pid, "VmPeak")
                recv_all(sock, iw * ih * (1 if grey else 4))
                how = "grey" if grey else "ok"
        except (EOFError, ConnectionError):
            peak = 0
        if how in ("failed", "ok", "grey"):
            peak = status_kb(proc.pid, "VmPeak")
        sock.close()
        proc.wait()
        grew = (peak - before) / 1024
        px = w * h
        rest = grew - per_pixel * px / (1 << 20)
        print(f"{os.path.basename(path)}\t{index + 1}\t{w}x{h}\t{px}\t{grew:.1f}\t{rest:.1f}\t{how}")


def main():
    args = sys.argv[1:]
    per_pixel = 8
    op = b"G"
    if args and args[0].startswith("--per-pixel="):
        per_pixel = float(args.pop(0).split("=", 1)[1])
    if args and args[0] == "--colour":
        op = b"R"
        args.pop(0)
    renderer, dpi = args[0], int(args[1])
    for path in args[2:]:
        measure(renderer, path, dpi, per_pixel, op)


if __name__ == "__main__":
    main()
