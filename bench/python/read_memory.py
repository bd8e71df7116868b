#!/usr/bin/python3
"""The memory of a whole read through the library (the Python module's read of one file, its pages
on all cores, and read_files of several): the largest resident size of the reading process and its PDF renderers together,
sampled every 10 ms, beside the 1 GB its pages share (kReadMemoryBytes). Cases: letter pages
at 300 dpi that render within what pages usually take (plain) or only with all a page may
take (two transparency groups of the whole page, 'grouped'), and files of pages over all
their memory (graphics states saved 300,000 deep, four pages a file).

    PYTHONPATH=build/python bench/python/read_memory.py [PAGES]

PAGES (default 40) is the number of pages of each letter-page file.
"""

import os
import pathlib
import subprocess
import sys
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parents[2]
BOMB = ROOT / "fuzz/regressions/documents/nested-300000.pdf"


def letter_pdf(pages, groups):
    """pages letter pages (2550 x 3300 at 300 dpi) of bars inside groups nested groups."""
    bars = "0 0 0 rg 0.24 0 0 0.24 0 0 cm\n" + "".join(
        f"{300 + 40 * i} 1000 {10 + 5 * (i % 3)} 600 re f\n" for i in range(40))
    out = b"%PDF-1.4\n"
    at = []

    def obj(body):
        nonlocal out
        at.append(len(out))
        out += f"{len(at)} 0 obj\n{body}\nendobj\n".encode()
        return len(at)

    def stream(dictionary, data):
        return f"<< {dictionary} /Length {len(data)} >>\nstream\n{data}\nendstream"

    obj("<< /Type /Catalog /Pages 2 0 R >>")
    first = 3
    kids = " ".join(f"{first + (groups + 2) * p} 0 R" for p in range(pages))
    obj(f"<< /Type /Pages /Kids [{kids}] /Count {pages} >>")
    for _ in range(pages):
        page = len(at) + 1
        res = lambda n: f"/Resources << /XObject << /G {n} 0 R >> >>"
        obj(f"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents {page + 1} 0 R "
            + (res(page + 2) if groups else "") + " >>")
        obj(stream("", "/G Do" if groups else bars))
        for g in range(groups):
            inner = g == groups - 1
            obj(stream("/Type /XObject /Subtype /Form /BBox [0 0 612 792] "
                       "/Group << /S /Transparency /I true >> "
                       + ("" if inner else res(page + 3 + g)), bars if inner else "/G Do"))
    xref = len(out)
    out += f"xref\n0 {len(at) + 1}\n0000000000 65535 f \n".encode()
    out += "".join(f"{o:010d} 00000 n \n" for o in at).encode()
    out += (f"trailer\n<< /Size {len(at) + 1} /Root 1 0 R >>\nstartxref\n{xref}\n"
            "%%EOF\n").encode()
    return out


def tree_rss_kb(root):
    """Resident size of root and every process below it, in kB."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                ppid = int(f.read().rsplit(")", 1)[1].split()[1])
        except OSError:
            continue
        children.setdefault(ppid, []).append(int(entry))
    total, todo = 0, [root]
    while todo:
        pid = todo.pop()
        todo += children.get(pid, [])
        try:
            with open(f"/proc/{pid}/status") as f:
                for line in f:
                    if line.startswith("VmRSS:"):
                        total += int(line.split()[1])
        except OSError:
            pass
    return total


def peak_of(files):
    # One file through read (its pages on every core), several through read_files.
    code = ("import sys, tarvelon\n"
            "f = sys.argv[1:]\n"
            "try:\n"
            "    r = [tarvelon.read(f[0])] if len(f) == 1 else list(tarvelon.read_files(f))\n"
            "except tarvelon.ReadError:\n"
            "    r = [None]\n"
            "print(sum(len(x) for x in r if x), sum(1 for x in r if not x or x.error))")
    proc = subprocess.Popen([sys.executable, "-c", code, *files], stdout=subprocess.PIPE,
                            text=True)
    peak = 0
    start = time.monotonic()
    while proc.poll() is None:
        peak = max(peak, tree_rss_kb(proc.pid))
        time.sleep(0.01)
    out = proc.stdout.read().split()
    return peak, time.monotonic() - start, out


def main():
    pages = int(sys.argv[1]) if len(sys.argv) > 1 else 40
    with tempfile.TemporaryDirectory() as folder:
        plain = pathlib.Path(folder, "plain.pdf")
        plain.write_bytes(letter_pdf(pages, 0))
        grouped = pathlib.Path(folder, "grouped.pdf")
        grouped.write_bytes(letter_pdf(pages, 2))
        cases = [
            (f"{pages} plain letter pages", [str(plain)]),
            (f"{pages} grouped letter pages", [str(grouped)]),
            ("1 file of 4 pages over their memory", [str(BOMB)]),
            ("3 files of 4 pages over their memory", [str(BOMB)] * 3),
        ]
        print(f"cores {len(os.sched_getaffinity(0))}; budget of the pages 1024 MB")
        for name, files in cases:
            peak, seconds, out = peak_of(files)
            print(f"{name}: peak {peak / 1024:.0f} MB (process and renderers), "
                  f"{seconds:.1f} s, symbols {out[0] if out else '-'}, failed files {out[1] if out else '-'}")


if __name__ == "__main__":
    main()
