#!/usr/bin/python3
"""Cross-checks Tarvelon against independent Code 39 implementations.

  interop.py ours   --tarvelon BIN --reader zbar|zxing --scale S --work DIR
      Symbols drawn by `tarvelon draw` must decode in zbarimg / ZXingReader.
  interop.py theirs --tarvelon BIN --generator zint|gnu --module M --work DIR
      Symbols made by zint / GNU barcode must decode in `tarvelon read`.

Prints one line per failure and a summary "PASS n/m"; exits 1 when anything failed.
"""
import argparse
import itertools
import os
import random
import re
import shutil
import subprocess
import sys
import xml.etree.ElementTree as ET

DATA_CHARS = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%"


def check_char(data):
    return DATA_CHARS[sum(DATA_CHARS.index(c) for c in data) % 43]


def sample_data(seed, max_length):
    """Each data character alone, then random data of every length 1..max_length."""
    rng = random.Random(seed)
    samples = list(DATA_CHARS)
    for length in range(1, max_length + 1):
        samples.append("".join(rng.choice(DATA_CHARS) for _ in range(length)))
    return samples


def run(args, **kwargs):
    return subprocess.run(args, capture_output=True, **kwargs)


def fresh_dir(path):
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)
    return path


# --- readers ----------------------------------------------------------------------------

def read_zbar(files):
    """Code 39 text per file; zbar keeps a check character and does not verify it."""
    result = {f: None for f in files}
    proc = run(["zbarimg", "--xml", "-q", "-Sdisable", "-Scode39.enable"] + files)
    xml = proc.stdout.decode("utf-8", "replace")
    root = ET.fromstring(xml) if xml.strip() else None
    ns = {"z": "http://zbar.sourceforge.net/2008/barcode"}
    for source in ([] if root is None else root.findall("z:source", ns)):
        texts = [d.text or "" for d in source.findall(".//z:data", ns)]
        result[source.get("href")] = texts[0] if len(texts) == 1 else (None if not texts else texts)
    return result


def read_zxing(files):
    """Code 39 text per file; ZXing keeps a check character and does not verify it."""
    result = {f: None for f in files}
    for f in files:
        proc = run(["ZXingReader", "-format", "Code39", f])
        out = proc.stdout.decode("utf-8", "replace")
        match = re.search(r'^Text:\s+"(.*)"\s*$', out, re.M)
        result[f] = match.group(1) if match else None
    return result


READERS = {"zbar": read_zbar, "zxing": read_zxing}


# --- our symbols in their readers --------------------------------------------------------

# With print optimisation every space is one pixel (times the scale) wider than its bar, to
# make up for ink spread on paper. In $ / + %, whose bars are all narrow, the widest space
# (4) is then four times the widest bar (1); ZXing refuses a character whose spaces and bars
# differ by more than three times, zbar does not. Such a refusal is expected, not a failure.
NO_WIDE_BAR = set("$/+%")


def known_refusal(reader, p, text):
    return reader == "zxing" and p == 1 and bool(NO_WIDE_BAR & set(text))


def ours(opts):
    samples = sample_data(39, 40)
    total = passed = 0
    failures = []
    refused = []
    for p, h, c in itertools.product((0, 1), repeat=3):
        work = fresh_dir(os.path.join(opts.work, f"ours-{opts.reader}-s{opts.scale}-p{p}h{h}c{c}"))
        listing = os.path.join(work, "list.txt")
        with open(listing, "w", encoding="utf-8", newline="\n") as f:
            f.write("".join(s + "\n" for s in samples))
        flags = ["--scale", str(opts.scale)]
        flags += [] if p else ["--no-print-optimize"]
        flags += [] if h else ["--no-text"]
        flags += ["--check"] if c else []
        out_dir = os.path.join(work, "png")
        os.makedirs(out_dir)
        proc = run([opts.tarvelon, "draw"] + flags + ["-o", out_dir, "--batch", listing])
        if proc.returncode != 0:
            sys.exit(f"tarvelon draw failed: {proc.stderr.decode()}")
        files = [os.path.join(out_dir, f"{i + 1:05d}.png") for i in range(len(samples))]
        decoded = READERS[opts.reader](files)
        for data, path in zip(samples, files):
            expected = data + check_char(data) if c else data
            total += 1
            if decoded[path] == expected:
                passed += 1
            elif decoded[path] is None and known_refusal(opts.reader, p, expected):
                refused.append(f"P{p} H{h} C{c} scale {opts.scale}: {expected!r}")
            else:
                failures.append(f"P{p} H{h} C{c} scale {opts.scale}: {data!r} read as {decoded[path]!r} ({path})")
    for line in refused:
        print("REFUSED (expected)", line)
    print(f"REFUSED {len(refused)}/{total}")
    return total - len(refused), passed, failures


# --- their symbols in our reader ---------------------------------------------------------

QUIET_MODULES = 10


def make_zint(data, check, module, path):
    args = ["zint", "-b", "8", "-d", data, "-w", str(QUIET_MODULES), "--scale", str(module / 2),
            "-o", path]
    if check:
        args += ["--vers=1"]
    proc = run(args)
    if proc.returncode != 0:
        sys.exit(f"zint failed for {data!r}: {proc.stderr.decode()}")
    # zint draws bars from the top row down; a row in the upper half crosses them.
    return QUIET_MODULES * module, 10 * module


def write_pgm(path, width, height, pixels):
    with open(path, "wb") as f:
        f.write(b"P5\n%d %d\n255\n" % (width, height))
        f.write(pixels)


def read_pgm(path):
    with open(path, "rb") as f:
        data = f.read()
    fields = []
    i = 0
    while len(fields) < 4:
        while data[i:i + 1].isspace():
            i += 1
        if data[i:i + 1] == b"#":
            while data[i:i + 1] != b"\n":
                i += 1
            continue
        j = i
        while not data[j:j + 1].isspace():
            j += 1
        fields.append(data[i:j])
        i = j
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[i + 1:i + 1 + width * height]


def make_gnu(data, check, module, path):
    eps = path + ".eps"
    args = ["barcode", "-e", "39", "-b", data, "-E", "-n", "-o", eps]
    if not check:
        args.insert(1, "-c")
    proc = run(args)
    if proc.returncode != 0:
        sys.exit(f"barcode failed for {data!r}: {proc.stderr.decode()}")
    # GNU barcode's unit is the PostScript point and its narrow element one point, slightly
    # thinned for ink spread; rendered anti-aliased at 72 dpi per module and cut at half
    # grey, every element becomes a whole number of pixels.
    gray = path + ".gray.pgm"
    proc = run(["gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pgmraw", f"-r{72 * module}",
                "-dEPSCrop", "-dGraphicsAlphaBits=4", "-dTextAlphaBits=4", f"-sOutputFile={gray}", eps])
    if proc.returncode != 0:
        sys.exit(f"gs failed for {data!r}: {proc.stderr.decode()}")
    width, height, pixels = read_pgm(gray)
    write_pgm(path, width, height, bytes(0 if v < 128 else 255 for v in pixels))
    row = height // 2
    first_bar = next(x for x in range(width) if pixels[row * width + x] < 128)
    return first_bar, row


GENERATORS = {"zint": (make_zint, ".png"), "gnu": (make_gnu, ".pgm")}


def theirs(opts):
    rng = random.Random(1000 + opts.module)
    make, extension = GENERATORS[opts.generator]
    work = fresh_dir(os.path.join(opts.work, f"theirs-{opts.generator}-m{opts.module}"))
    total = passed = 0
    failures = []
    for index in range(60):
        data = "".join(rng.choice(DATA_CHARS.replace(" ", "")) for _ in range(rng.randint(1, 20)))
        check = index % 2 == 1
        path = os.path.join(work, f"{index:03d}{extension}")
        first_bar, row = make(data, check, opts.module, path)
        expected = data + check_char(data) if check else data
        for mode, args in (("--at", ["--at", f"{first_bar - 3},{row}"]), ("search", [])):
            total += 1
            proc = run([opts.tarvelon, "read"] + args + [path])
            got = proc.stdout.decode("utf-8", "replace").rstrip("\n")
            if proc.returncode == 0 and got == expected:
                passed += 1
            else:
                failures.append(f"{opts.generator} module {opts.module} {mode}: {expected!r} read as "
                                f"{got!r} {proc.stderr.decode('utf-8', 'replace').strip()!r} ({path})")
    return total, passed, failures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("direction", choices=["ours", "theirs"])
    parser.add_argument("--tarvelon", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--reader", choices=sorted(READERS))
    parser.add_argument("--scale", type=int, default=1)
    parser.add_argument("--generator", choices=sorted(GENERATORS))
    parser.add_argument("--module", type=int, default=1)
    opts = parser.parse_args()
    total, passed, failures = (ours if opts.direction == "ours" else theirs)(opts)
    for line in failures:
        print("FAIL", line)
    print(f"PASS {passed}/{total}")
    return 0 if passed == total else 1


if __name__ == "__main__":
    sys.exit(main())
