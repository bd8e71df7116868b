#!/usr/bin/python3
"""Every whole-pixel rounding of a reduced print setting, read by ZXing as printed.

  print_roundings.py --tarvelon BIN --work DIR [--jobs N]

For each reduced setting of the print sweep's full grid, every way of rounding the four kinds
of element (narrow bar, wide bar, narrow space, wide space) down or up to whole pixels, within
a pixel of the width asked for, is drawn as bars only with all 43 characters (the sweep's
first five lines), "printed" as the sweep prints (each bar widened by the exact reduction,
partly covered pixels grey) and read by ZXingReader, unprinted and printed. For each setting
it prints how many of those roundings ZXing reads in full, and whether the one `tarvelon draw`
chose is among them. Not part of the test suite (about two minutes on all cores): it backs
the README's account of the settings ZXing misses once printed.
"""

import argparse
import itertools
import math
import os
import re
import sys
from concurrent.futures import ProcessPoolExecutor

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import print_sweep as sweep  # noqa: E402

LINES = sweep.data_lines(0)[:5]


def patterns(tarvelon, work):
    """Each line's elements as wide (True) or narrow, gaps included: drawn at one pixel a
    module and ratio 3, so every element is 1 or 3 pixels."""
    found = {}
    for i, line in enumerate(LINES):
        png = os.path.join(work, f"pattern{i}.png")
        proc = sweep.run([tarvelon, "draw", "--module", str(25.4 / 100), "--dpi", "100",
                          "--no-text", "-o", png, line])
        if proc.returncode != 0:
            sys.exit(proc.stderr.decode())
        width, height, pixels = sweep.gray_pixels(png)
        row = pixels[(height // 2) * width:(height // 2 + 1) * width]
        runs = [len(m.group()) for m in re.finditer(rb"[\x00-\x7f]+|[\x80-\xff]+", row)]
        found[line] = [run == 3 for run in runs[1:-1]]
    return found


def write_bars(path, pattern, widths, narrow):
    """A PGM of the symbol in these whole widths, ten narrow modules of quiet zone."""
    quiet = b"\xff" * math.ceil(10 * narrow)
    row = bytearray(quiet)
    for i, wide in enumerate(pattern):
        bar = i % 2 == 0
        width = widths[(0 if bar else 2) + wide]
        row += (b"\x00" if bar else b"\xff") * width
    row += quiet
    blank = b"\xff" * len(row)
    rows = [blank] * 4 + [bytes(row)] * 30 + [blank] * 4
    with open(path, "wb") as f:
        f.write(b"P5\n%d %d\n255\n" % (len(row), len(rows)) + b"".join(rows))


def print_pgm(src, dst, spread_px):
    width, height, pixels = sweep.gray_pixels(src)
    rows = [sweep.spread_row(pixels[y * width:(y + 1) * width], spread_px / 2) for y in range(height)]
    with open(dst, "wb") as f:
        f.write(b"P5\n%d %d\n255\n" % (width, height) + b"".join(rows))


def check(job):
    work, name, widths, narrow, spread_px, pats = job
    out = os.path.join(work, name + "_" + "_".join(map(str, widths)))
    os.makedirs(out, exist_ok=True)
    raw, printed = [], []
    for i, line in enumerate(LINES):
        raw.append(os.path.join(out, f"{i}.pgm"))
        write_bars(raw[-1], pats[line], widths, narrow)
        printed.append(os.path.join(out, f"{i}_printed.pgm"))
        print_pgm(raw[-1], printed[-1], spread_px)
    read_raw, read_printed = sweep.read_zxing(raw), sweep.read_zxing(printed)
    return (name, widths, all(read_raw.get(f) == l for f, l in zip(raw, LINES)),
            all(read_printed.get(f) == l for f, l in zip(printed, LINES)))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tarvelon", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    opts = parser.parse_args()
    work = os.path.join(opts.work, "print_roundings")
    os.makedirs(work, exist_ok=True)
    pats = patterns(opts.tarvelon, work)
    grid = sweep.GRIDS["full"]
    jobs, chosen = [], {}
    for module, dpi, ratio, share in itertools.product(grid["modules"], grid["dpis"],
                                                       grid["ratios"], grid["reductions"]):
        if share == 0 or ratio < (2.2 if module < 0.5 else 2.0):
            continue
        name = f"m{module}_d{dpi}_r{ratio}_b{share}"
        png = os.path.join(work, name + ".png")
        proc = sweep.run([opts.tarvelon, "draw", "--module", str(module), "--dpi", str(dpi),
                          "--ratio", str(ratio), "--bar-reduction", f"{module * share:.6f}",
                          "--no-text", "-o", png, "A1$Z"])
        if proc.returncode != 0:
            sys.exit(proc.stderr.decode())
        chosen[name] = tuple(min(kind) for kind in sweep.measured_widths(png))
        requested = sweep.requested_widths(module, dpi, ratio, share)
        choices = [sorted({max(1, math.floor(w + 1e-9)), max(1, math.ceil(w - 1e-9))})
                   for w in requested]
        spread_px = round(module * share, 6) * dpi / 25.4
        for widths in itertools.product(*choices):
            jobs.append((work, name, widths, module * dpi / 25.4, spread_px, pats))
    results = {}
    with ProcessPoolExecutor(max_workers=opts.jobs) as pool:
        for name, widths, raw, printed in pool.map(check, jobs, chunksize=4):
            results.setdefault(name, {})[widths] = (raw, printed)
    unreadable = 0
    for name, by_widths in results.items():
        readable = [w for w, (_, printed) in by_widths.items() if printed]
        mine = by_widths.get(chosen[name], (False, False))
        unreadable += not readable
        if not mine[1]:
            print(f"{name}: ZXing reads {len(readable)} of {len(by_widths)} roundings in full "
                  f"printed ({', '.join('/'.join(map(str, w)) for w in readable) or 'none'}); "
                  f"the one drawn, {'/'.join(map(str, chosen[name]))}, it does not")
    ours_printed = sum(by[chosen[n]][1] for n, by in results.items())
    ours_raw = sum(by[chosen[n]][0] for n, by in results.items())
    print(f"{len(results)} settings: ZXing reads the rounding drawn in full in {ours_raw} "
          f"unprinted and {ours_printed} printed; {unreadable} have no rounding it reads printed")


if __name__ == "__main__":
    main()
