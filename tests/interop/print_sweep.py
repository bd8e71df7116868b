#!/usr/bin/python3
"""Print geometry read back by independent readers and by Tarvelon's own.

  print_sweep.py --tarvelon BIN --work DIR [--grid sample|full] [--jobs N] [--table]

For every module, resolution, ratio and bar reduction of the grid, `tarvelon draw --batch`
writes PNG files of all 43 characters and of random data. In every PNG each kind of element
(narrow bar, wide bar, narrow space, wide space) must have one width, strictly within a device
pixel of the width asked for it; zbarimg, ZXingReader and `tarvelon read` must read each one
back, but for the limits allowed_miss names. A part of the grid is also written as PDF and EPS, rendered by
ghostscript at 300 and 600 dpi and read by all three. Every PNG drawn with bar reduction is
also "printed": each bar widened by the reduction asked for, as a printer's ink spread widens
it, with partly covered edge pixels grey; all three readers must read those (ZXing but in
the settings where no rounding within a pixel reads, see ZXING_PRINTED_LIMITS). A sheet of 100
labels on A4 (3 x 8) must give 5 pages on which zbarimg finds every label, and Full ASCII labels
must read as the standard's pairs in zbarimg and ZXingReader. With --table the read
rates go to standard output as a Markdown table, for the README.
"""

import argparse
import itertools
import math
import os
import random
import re
import shutil
import subprocess
import sys
from concurrent.futures import ProcessPoolExecutor

ALPHABET = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%"
# Tarvelon's exact decoder calibrates on runs narrower than this many pixels; wider symbols
# are left to the scan reader.
EXACT_DECODER_MAX_RUN = 22

GRIDS = {
    "sample": dict(modules=[0.19, 0.33, 1.0], dpis=[200, 300, 600], ratios=[2.2, 3.0],
                   reductions=[0.0, 0.4], vector_modules=[0.33]),
    "full": dict(modules=[0.19, 0.254, 0.33, 0.5, 0.75, 1.0], dpis=[200, 300, 600],
                 ratios=[2.0, 2.2, 2.5, 3.0], reductions=[0.0, 0.1, 0.2, 0.3, 0.4],
                 vector_modules=[0.19, 0.33, 1.0]),
}


def run(args, **kwargs):
    return subprocess.run(args, capture_output=True, **kwargs)


def data_lines(seed):
    """Every character of the alphabet (in lines of ten), then random data."""
    lines = [ALPHABET[i:i + 10] for i in range(0, len(ALPHABET), 10)]
    rng = random.Random(seed)
    for _ in range(6):
        lines.append("".join(rng.choice(ALPHABET) for _ in range(rng.randint(1, 16))))
    # A line that begins or ends with a space would be drawn with it, but is hard to compare
    # after the readers' output; keep the spaces inside.
    return [line if line.strip() == line else "X" + line + "X" for line in lines]


def read_zbar(files):
    proc = run(["zbarimg", "--xml", "-q", "-Sdisable", "-Scode39.enable"] + files)
    found = {}
    for source, body in re.findall(r"<source href='([^']*)'>(.*?)</source>", proc.stdout.decode(), re.S):
        m = re.search(r"<data><!\[CDATA\[(.*?)\]\]></data>", body, re.S)
        if m:
            found[source] = m.group(1)
    return found


def read_zxing(files):
    found = {}
    for f in files:
        # ZXing 1.4 aborts on an assertion when its downscaled second pass finds a large
        # symbol again, so the downscaling is off.
        proc = run(["ZXingReader", "-noscale", "-format", "Code39", f])
        m = re.search(r'^Text:\s+"(.*)"$', proc.stdout.decode(), re.M)
        if m:
            found[f] = m.group(1)
    return found


def read_tarvelon(tarvelon, files):
    proc = run([tarvelon, "read"] + files)
    found = {}
    for line in proc.stdout.decode().splitlines():
        name, _, text = line.partition("\t")
        found[name] = text
    if len(files) == 1 and proc.returncode == 0:
        found = {files[0]: proc.stdout.decode().rstrip("\n")}
    return found


def requested_widths(module, dpi, ratio, share):
    """Narrow bar, wide bar, narrow space, wide space in device pixels, exactly as asked."""
    narrow = module * dpi / 25.4
    wide = narrow * ratio
    reduction = round(module * share, 6) * dpi / 25.4
    return narrow - reduction, wide - reduction, narrow + reduction, wide + reduction


def gray_pixels(png):
    """A picture as 8-bit grey: width, height and the rows' bytes."""
    data = run(["convert", png, "-colorspace", "Gray", "-depth", "8", "pgm:-"], check=True).stdout
    magic, width, height, _, pixels = data.split(maxsplit=4)
    assert magic == b"P5"
    return int(width), int(height), pixels


def measured_widths(png):
    """The widths of a PNG's narrow bars, wide bars, narrow spaces and wide spaces, as four
    sets, from the first row with black in it (the bars start above the text). In each
    character of nine elements the three widest are its wide ones; the gaps between
    characters are narrow spaces. A set of more than one width, or None for a row that is not
    whole characters, is a fault."""
    width, height, pixels = gray_pixels(png)
    for y in range(height):
        row = pixels[y * width:(y + 1) * width]
        if min(row) < 128:
            break
    runs = [len(m.group()) for m in re.finditer(rb"[\x00-\x7f]+|[\x80-\xff]+", row)]
    elements = runs[1:-1]  # without the quiet zones
    if len(elements) % 10 != 9:
        return None
    classes = [set(), set(), set(), set()]  # narrow bar, wide bar, narrow space, wide space
    for start in range(0, len(elements), 10):
        char = elements[start:start + 9]
        wide = sorted(range(9), key=lambda i: -char[i])[:3]
        for i, w in enumerate(char):
            classes[(i % 2) * 2 + (i in wide)].add(w)
        if start + 9 < len(elements):
            classes[2].add(elements[start + 9])
    return classes


def one_pixel_faults(classes, requested):
    """Where measured widths break the rule: one width for each kind of element, strictly
    within a device pixel of the width asked for."""
    if classes is None:
        return ["the middle row is not whole characters"]
    faults = []
    for name, widths, want in zip(("narrow bar", "wide bar", "narrow space", "wide space"),
                                  classes, requested):
        if len(widths) != 1:
            faults.append(f"{name}s of widths {sorted(widths)}")
        elif abs(next(iter(widths)) - want) >= 1:
            faults.append(f"{name} {next(iter(widths))} px for {want:.3f}")
    return faults


BLACK_RUN = re.compile(rb"[\x00-\x7f]+")
BINARY = bytes(0 if v < 128 else 255 for v in range(256))


def spread_row(row, half):
    """One row of a black-and-white picture with every black run widened by half pixels on
    each side; a pixel covered in part takes the grey of its coverage, and one between two
    runs close together takes both."""
    out = bytearray(row.translate(BINARY))
    cover = {}
    for run in BLACK_RUN.finditer(row):
        for d in range(math.ceil(half)):
            for x in (run.start() - 1 - d, run.end() + d):
                if 0 <= x < len(out) and out[x] == 255:
                    cover[x] = cover.get(x, 0.0) + min(1.0, half - d)
    for x, share in cover.items():
        out[x] = round(255 * (1 - min(1.0, share)))
    return bytes(out)


def ink_spread(png, pgm, spread_px):
    """The PNG as a printer with this ink spread (in pixels, the whole widening of a bar) would
    put it on paper, as a grey PGM. The spread is horizontal, where it changes what a reader
    measures; the picture's rows repeat, so each different row is widened once."""
    width, height, pixels = gray_pixels(png)
    widened = {}
    rows = []
    for y in range(height):
        row = pixels[y * width:(y + 1) * width]
        if row not in widened:
            widened[row] = spread_row(row, spread_px / 2)
        rows.append(widened[row])
    with open(pgm, "wb") as f:
        f.write(b"P5\n%d %d\n255\n" % (width, height) + b"".join(rows))


def read_all(tarvelon, files, lines):
    expected = dict(zip(files, lines))
    results = {"zbar": read_zbar(files), "zxing": read_zxing(files),
               "tarvelon": read_tarvelon(tarvelon, files)}
    return {reader: sorted(expected[f] for f in files if found.get(f) != expected[f])
            for reader, found in results.items()}


def check_raster(job):
    tarvelon, work, module, dpi, ratio, share, seed = job
    name = f"m{module}_d{dpi}_r{ratio}_b{share}"
    out = os.path.join(work, name)
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    lines = data_lines(seed)
    listing = os.path.join(out, "list.txt")
    with open(listing, "w") as f:
        f.write("\n".join(lines) + "\n")
    proc = run([tarvelon, "draw", "--module", str(module), "--dpi", str(dpi), "--ratio", str(ratio),
                "--bar-reduction", f"{module * share:.6f}", "-o", out, "--batch", listing])
    if proc.returncode != 0:
        return [(name, {"draw": proc.stderr.decode()}, len(lines), {})]
    files = [os.path.join(out, f"{i + 1:05d}.png") for i in range(len(lines))]
    requested = requested_widths(module, dpi, ratio, share)
    measured = [measured_widths(png) for png in files]
    faults = sorted({fault for classes in measured for fault in one_pixel_faults(classes, requested)})
    if faults:
        return [(name, {"widths": faults}, len(lines), {})]
    # Every file of a setting has the same widths (one of each kind, checked above).
    widths = tuple(min(min(classes[k]) for classes in measured) for k in range(4))
    info = dict(module=module, dpi=dpi, ratio=ratio, share=share, widths=widths)
    outcomes = [(name, read_all(tarvelon, files, lines), len(lines), info)]
    if share > 0:
        # The spread the reduction was asked for, not the whole pixels it was rounded to.
        spread_px = round(module * share, 6) * dpi / 25.4
        printed = []
        for png in files:
            printed.append(png[:-len(".png")] + "_printed.pgm")
            ink_spread(png, printed[-1], spread_px)
        outcomes.append((name + "_printed", read_all(tarvelon, printed, lines), len(lines),
                         dict(info, printed=True)))
    shutil.rmtree(out, ignore_errors=True)
    return outcomes


def check_vector(job):
    tarvelon, work, module, ratio, share, fmt, dpi, seed = job
    name = f"{fmt}_m{module}_r{ratio}_b{share}_gs{dpi}"
    out = os.path.join(work, name)
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    lines = data_lines(seed)
    listing = os.path.join(out, "list.txt")
    with open(listing, "w") as f:
        f.write("\n".join(lines) + "\n")
    proc = run([tarvelon, "draw", "--module", str(module), "--ratio", str(ratio), "--bar-reduction",
                f"{module * share:.6f}", "--format", fmt, "-o", out, "--batch", listing])
    if proc.returncode != 0:
        return [(name, {"draw": proc.stderr.decode()}, len(lines), {})]
    pngs = []
    for i in range(len(lines)):
        src = os.path.join(out, f"{i + 1:05d}.{fmt}")
        png = os.path.join(out, f"{i + 1:05d}.png")
        # Anti-aliased, as a printer's raster of a vector page covers edge pixels partly: a
        # bar edge between two device pixels turns grey instead of jumping a whole pixel.
        args = ["gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pnggray",
                "-dGraphicsAlphaBits=4", f"-r{dpi}"]
        if fmt == "eps":
            args.append("-dEPSCrop")
        proc = run(args + ["-o", png, src])
        if proc.returncode != 0:
            return [(name, {"gs": proc.stderr.decode()}, len(lines), {})]
        pngs.append(png)
    misses = read_all(tarvelon, pngs, lines)
    shutil.rmtree(out, ignore_errors=True)
    return [(name, misses, len(lines),
             dict(module=module, dpi=dpi, ratio=ratio, share=share, fmt=fmt))]


def check_sheet(tarvelon, work):
    """100 labels on A4 in a 3 x 8 grid: 5 pages, and zbarimg finds every label on them."""
    out = os.path.join(work, "sheet")
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    lines = [f"L{i:03d}-{ALPHABET[i % 43]}X" for i in range(100)]
    listing = os.path.join(out, "list.txt")
    with open(listing, "w") as f:
        f.write("\n".join(lines) + "\n")
    pdf = os.path.join(out, "sheet.pdf")
    proc = run([tarvelon, "draw", "--batch", listing, "--sheet", "A4", "--grid", "3x8", "-o", pdf])
    if proc.returncode != 0:
        return [f"sheet: draw failed: {proc.stderr.decode()}"]
    proc = run(["gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pnggray", "-r300",
                "-o", os.path.join(out, "page-%d.png"), pdf])
    if proc.returncode != 0:
        return [f"sheet: gs failed: {proc.stderr.decode()}"]
    pages = sorted(f for f in os.listdir(out) if f.startswith("page-"))
    found = []
    for page in pages:
        proc = run(["zbarimg", "-q", "--raw", "-Sdisable", "-Scode39.enable", os.path.join(out, page)])
        found += proc.stdout.decode().splitlines()
    problems = []
    if len(pages) != 5:
        problems.append(f"sheet: {len(pages)} pages, not 5")
    if sorted(found) != sorted(lines):
        problems.append(f"sheet: read {len(found)} labels, missing {sorted(set(lines) - set(found))}")
    print(f"sheet     A4 3x8          {len(set(found) & set(lines))}/100 labels read on {len(pages)} pages")
    shutil.rmtree(out, ignore_errors=True)
    return problems


# Full ASCII text and its symbol characters by the standard's table.
FULL_ASCII = [("Hello, World!", "H+E+L+L+O/L W+O+R+L+D/A"), ("a-b/c", "+A-+B/O+C"),
              ("#42 @x", "/C42 %V+X"), ("[x]~{y}", "%K+X%M%S%P+Y%R")]


def check_full_ascii(tarvelon, work):
    """Full ASCII labels in print geometry: zbarimg and ZXingReader return the symbol characters
    as they stand, which must be the standard's pairs, and `tarvelon read --full-ascii` the
    text."""
    out = os.path.join(work, "full_ascii")
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    listing = os.path.join(out, "list.txt")
    with open(listing, "w") as f:
        f.write("\n".join(text for text, _ in FULL_ASCII) + "\n")
    proc = run([tarvelon, "draw", "--full-ascii", "--module", "0.33", "-o", out, "--batch", listing])
    if proc.returncode != 0:
        return [f"full ascii: draw failed: {proc.stderr.decode()}"]
    files = [os.path.join(out, f"{i + 1:05d}.png") for i in range(len(FULL_ASCII))]
    proc = run([tarvelon, "read", "--full-ascii"] + files)
    decoded = dict(line.split("\t", 1) for line in proc.stdout.decode().splitlines())
    problems = []
    for reader, found in (("zbar", read_zbar(files)), ("zxing", read_zxing(files)),
                          ("tarvelon --full-ascii", decoded)):
        for f, (text, symbol) in zip(files, FULL_ASCII):
            want = text if reader.startswith("tarvelon") else symbol
            if found.get(f) != want:
                problems.append(f"full ascii: {reader} read {found.get(f)!r} for {text!r}, not {want!r}")
    print(f"full ascii {len(FULL_ASCII)} labels, {len(problems)} wrong readings")
    shutil.rmtree(out, ignore_errors=True)
    return problems


NO_WIDE_BAR = set("$/+%")

# Settings (module, dpi, ratio, reduction) that ZXing does not read in full once printed.
# Drawn bars only with each of the 16 roundings within a pixel and printed the same way
# (print_roundings.py), ZXing reads none of them in full in the first eight (modules of 1.5 to
# 2.6 px with 20 to 40 % reduction, and ratio 3 where a printed wide space comes out just
# over three narrow bars); in the last, the roundings that it reads rank lower.
ZXING_PRINTED_LIMITS = {
    (0.19, 200, 2.2, 0.4), (0.19, 200, 2.5, 0.4), (0.19, 200, 3.0, 0.4),
    (0.19, 300, 3.0, 0.2), (0.19, 300, 3.0, 0.3), (0.33, 200, 2.5, 0.3),
    (0.33, 200, 3.0, 0.3), (1.0, 600, 3.0, 0.2),
    (0.254, 300, 2.2, 0.3),
}


def allowed_miss(reader, info, text):
    """What a reader may leave unread of a lossless picture, and why; everything else must read.
    Bar reduction is meant to be given back by the printer's ink spread, so in the file itself
    it pushes bars and spaces apart, and two readers have limits there (measured, see README)."""
    if info["share"] == 0:
        return False
    if info.get("printed"):
        # Printed, the ink spread gives the bars back what was taken; ZXing alone has limits.
        setting = (info["module"], info["dpi"], info["ratio"], info["share"])
        return reader == "zxing" and setting in ZXING_PRINTED_LIMITS
    if "fmt" in info:
        # Vector widths are exact (in modules).
        narrow_bar, wide_bar = 1 - info["share"], info["ratio"] - info["share"]
        narrow_space, wide_space = 1 + info["share"], info["ratio"] + info["share"]
    else:
        narrow_bar, wide_bar, narrow_space, wide_space = info["widths"]
    if reader == "zbar":
        # zbar tells wide from narrow across bars and spaces together: a wide bar less than
        # 1.2 times a narrow space, as asked (ratio 2.0 with 40 % reduction) or as drawn, is
        # past it.
        asked = (info["ratio"] - info["share"]) < 1.2 * (1 + info["share"])
        return asked or wide_bar < 1.2 * narrow_space
    if reader == "zxing":
        # $ / + % have no wide bar; ZXing refuses a character whose widest space is more than
        # three times its bars. Apart from them, ZXing 1.4 gives up on 40 % reduction once a
        # module is some 18 pixels or more.
        if NO_WIDE_BAR & set(text) and wide_space > 3 * narrow_bar:
            return True
        return info["share"] >= 0.4 and info["module"] * info["dpi"] / 25.4 >= 17.5
    return False


KINDS = ["PNG", "PNG printed", "PDF/EPS via gs"]


def kind_of(info):
    if "fmt" in info:
        return KINDS[2]
    return KINDS[1] if info.get("printed") else KINDS[0]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tarvelon", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--grid", choices=sorted(GRIDS), default="sample")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    parser.add_argument("--table", action="store_true")
    parser.add_argument("--report-only", action="store_true")
    opts = parser.parse_args()
    grid = GRIDS[opts.grid]
    work = os.path.join(opts.work, "print_" + opts.grid)
    os.makedirs(work, exist_ok=True)

    raster = []
    for seed, (module, dpi, ratio, share) in enumerate(
            itertools.product(grid["modules"], grid["dpis"], grid["ratios"], grid["reductions"])):
        if ratio < (2.2 if module < 0.5 else 2.0):
            continue  # refused by design: the standard's minimum ratio for small modules
        raster.append((opts.tarvelon, work, module, dpi, ratio, share, seed))
    vector = []
    for seed, (module, share, fmt, dpi) in enumerate(
            itertools.product(grid["vector_modules"], [0.0, 0.4], ["pdf", "eps"], [300, 600])):
        vector.append((opts.tarvelon, work, module, 3.0, share, fmt, dpi, 1000 + seed))

    failures = []
    totals = {}
    rows = []
    with ProcessPoolExecutor(max_workers=opts.jobs) as pool:
        outcomes = [outcome for outcomes in itertools.chain(pool.map(check_raster, raster),
                                                            pool.map(check_vector, vector))
                    for outcome in outcomes]
    failures += check_sheet(opts.tarvelon, work)
    failures += check_full_ascii(opts.tarvelon, work)
    for name, misses, count, info in outcomes:
        if "draw" in misses or "gs" in misses or "widths" in misses:
            failures.append(f"{name}: {misses}")
            continue
        rows.append((name, info, count, misses))
        for reader, missed in misses.items():
            key = (reader, kind_of(info))
            read, total = totals.get(key, (0, 0))
            totals[key] = (read + count - len(missed), total + count)
            bad = [t for t in missed if not allowed_miss(reader, info, t)]
            if bad:
                failures.append(f"{name}: {reader} did not read {bad}")
    for (reader, kind), (read, total) in sorted(totals.items()):
        print(f"{reader:9s} {kind:15s} {read}/{total} read ({100.0 * read / total:.1f} %)")
    if opts.table:
        # Read rates by bar reduction, over every module, resolution and ratio of the grid: the
        # share of pictures read, and the settings of which every picture was read.
        print("| output | reduction | settings | pictures | zbar | ZXing | tarvelon |")
        print("|---|---|---|---|---|---|---|")
        by = {}
        for name, info, count, misses in rows:
            key = (kind_of(info), info["share"])
            cell = by.setdefault(key, {"n": 0, "settings": 0})
            cell["n"] += count
            cell["settings"] += 1
            for reader in ("zbar", "zxing", "tarvelon"):
                missed = len(misses.get(reader, []))
                cell[reader] = cell.get(reader, 0) + count - missed
                cell[reader + " settings"] = cell.get(reader + " settings", 0) + (missed == 0)
        for (kind, share), cell in sorted(by.items(),
                                          key=lambda item: (KINDS.index(item[0][0]), item[0][1])):
            rates = [f"{100.0 * cell[r] / cell['n']:.1f} % ({cell[r + ' settings']})"
                     for r in ("zbar", "zxing", "tarvelon")]
            print(f"| {kind} | {int(share * 100)} % | {cell['settings']} | {cell['n']} | "
                  + " | ".join(rates) + " |")
    if failures and not opts.report_only:
        print("\n".join(failures), file=sys.stderr)
        sys.exit(1)


if __name__ == "__main__":
    main()
