#!/usr/bin/python3
"""Reads the accuracy corpus with `tarvelon read --all` and checks it against the manifest.

  run_corpus.py --tarvelon BIN --corpus DIR --floors FLOORS.tsv [--results DIR]
      Prints a table per kind (pictures, read, rate, floor, wrong) and writes one row per
      picture to RESULTS/tarvelon.tsv (file, kind, expected, got, verdict). Fails when any
      printed text is not in the picture (a wrong result), when the program crashes or hangs,
      or when a kind's read rate falls below its floor.
  run_corpus.py ... --report
      Also reads the corpus with zbarimg and ZXingReader (their results are kept in RESULTS and
      reused while the corpus is unchanged) and prints the Markdown table for the README.

A picture is read when every expected text is printed. A printed text that is neither expected
nor allowed (a second genuine symbol in a photo) is wrong, on positives and negatives alike.
A manifest row may name options of `tarvelon read` for its file (`--dpi 600` for a PDF page);
the oracles, which read no PDF, get such a page rendered by ghostscript at that resolution.
A call of an oracle that crashes is read again file by file, and the file it crashes on
counts as not read by that oracle (a crash of Tarvelon fails the run).
"""
import argparse
import concurrent.futures
import math
import os
import re
import subprocess
import sys
import xml.etree.ElementTree as ET

FILES_PER_CALL = 8
CALL_TIMEOUT_S = 600


class Picture:
    def __init__(self, kind, file, expected, allowed, options=""):
        self.kind, self.file = kind, file
        self.options = options.split()
        self.expected = [t for t in expected.split("|") if t]
        self.allowed = [t for t in allowed.split("|") if t]
        self.got = []
        self.error = ""

    @property
    def negative(self):
        return not self.expected

    @property
    def wrong(self):
        return [t for t in self.got if t not in self.expected and t not in self.allowed]

    @property
    def read(self):
        return bool(self.expected) and all(t in self.got for t in self.expected)

    @property
    def verdict(self):
        if self.error:
            return "ERROR"
        if self.wrong:
            return "WRONG"
        if self.negative:
            return "nothing"
        return "read" if self.read else "missed"


def load_manifest(corpus):
    pictures = []
    with open(os.path.join(corpus, "manifest.tsv"), encoding="utf-8") as f:
        f.readline()
        for line in f:
            kind, file, expected, allowed, *options = line.rstrip("\n").split("\t")
            path = file if os.path.isabs(file) else os.path.join(corpus, file)
            pictures.append(Picture(kind, path, expected, allowed, *options))
    return pictures


def load_floors(path):
    floors = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            kind, floor = line.split("\t")
            floors[kind] = float(floor)
    return floors


def chunks(items, size):
    return [items[i:i + size] for i in range(0, len(items), size)]


# --- readers: each takes a list of files and returns {file: [texts]} ---------------------

def tarvelon_reader(binary):
    def read(files, options=()):
        try:
            proc = subprocess.run([binary, "read", "--all", *options] + files, capture_output=True,
                                  timeout=CALL_TIMEOUT_S)
        except subprocess.TimeoutExpired:
            return {f: None for f in files}, f"no answer within {CALL_TIMEOUT_S} s"
        # Status 1 only says that some picture read nothing; 2 is a file that did not load,
        # and a signal is a crash.
        if proc.returncode not in (0, 1):
            err = proc.stderr.decode("utf-8", "replace").strip()
            return {f: None for f in files}, f"exit status {proc.returncode}: {err[-300:]}"
        result = {f: [] for f in files}
        for line in proc.stdout.decode("utf-8", "replace").splitlines():
            name, tab, text = line.partition("\t")
            # A page of a PDF is named FILE:PAGE, even when it is the only file.
            if tab and name not in result and name.rpartition(":")[0] in result:
                name = name.rpartition(":")[0]
            if tab and name in result:
                result[name].append(text)
            elif len(files) == 1:
                result[files[0]].append(line)
        return result, ""
    return read


def peer_run(args, files):
    """Runs an oracle; a crash (a signal, or the abort status of an assertion) is an error."""
    proc = subprocess.run(args + files, capture_output=True, timeout=CALL_TIMEOUT_S)
    if proc.returncode < 0 or proc.returncode >= 128:
        return proc, f"{os.path.basename(args[0])} crashed (status {proc.returncode})"
    return proc, ""


def zbar_reader(program):
    def read(files, options=()):
        proc, error = peer_run([program, "--xml", "-q", "-Sdisable", "-Scode39.enable"], files)
        result = {f: [] for f in files}
        xml = proc.stdout.decode("utf-8", "replace")
        if error or not xml.strip():
            return result, error
        ns = {"z": "http://zbar.sourceforge.net/2008/barcode"}
        for source in ET.fromstring(xml).findall("z:source", ns):
            if source.get("href") in result:
                result[source.get("href")] = [d.text or "" for d in source.findall(".//z:data", ns)]
        return result, ""
    return read


ZXING_LINE = re.compile(r'^(.*) Code39 "(.*)"$')


def zxing_reader(program):
    def read(files, options=()):
        proc, error = peer_run([program, "-1", "-format", "Code39"], files)
        result = {f: [] for f in files}
        if error:
            return result, error
        for line in proc.stdout.decode("utf-8", "replace").splitlines():
            m = ZXING_LINE.match(line)
            if m and m.group(1) in result:
                result[m.group(1)].append(m.group(2))
        return result, ""
    return read


def read_all(pictures, reader, jobs):
    """Fills in got (and error) of every picture, many files per process, in parallel. When a
    call fails as a whole, its files are read again one by one to find the one at fault."""
    calls = []
    for options in sorted({tuple(p.options) for p in pictures}):
        files = [p.file for p in pictures if tuple(p.options) == options]
        calls += [(chunk, options) for chunk in chunks(files, FILES_PER_CALL)]
    got, errors = {}, {}
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        for (_, options), (result, error) in zip(calls, pool.map(lambda c: reader(*c), calls)):
            if error and len(result) > 1:
                for f, (one, e) in zip(result, pool.map(lambda f: reader([f], options), result)):
                    got.update(one)
                    if e:
                        errors[f] = e
            else:
                got.update(result)
                if error:
                    errors.update({f: error for f in result})
    for p in pictures:
        p.got = got.get(p.file) or []
        p.error = errors.get(p.file, "")


def rendered_for_peers(pictures, folder):
    """The oracles' copy of the pictures: a PDF page read with --dpi D is rendered at D dpi
    into folder (ghostscript, 8-bit grey PNG), once per page and resolution."""
    theirs = []
    os.makedirs(folder, exist_ok=True)
    for p in pictures:
        q = Picture(p.kind, p.file, "|".join(p.expected), "|".join(p.allowed))
        if p.file.endswith(".pdf") and "--dpi" in p.options:
            dpi = p.options[p.options.index("--dpi") + 1]
            stem = os.path.splitext(os.path.basename(p.file))[0]
            q.file = os.path.join(folder, f"{stem}-{dpi}dpi.png")
            if not os.path.isfile(q.file):
                subprocess.run(["gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pnggray",
                                f"-r{dpi}", "-dFirstPage=1", "-dLastPage=1", "-o", q.file + ".tmp",
                                p.file], check=True, capture_output=True)
                os.replace(q.file + ".tmp", q.file)
        theirs.append(q)
    return theirs


def write_results(pictures, path, stamp=""):
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8", newline="\n") as f:
        if stamp:
            f.write(f"# corpus {stamp}\n")
        f.write("file\tkind\texpected\tgot\tverdict\n")
        for p in pictures:
            f.write(f"{p.file}\t{p.kind}\t{'|'.join(p.expected)}\t{'|'.join(p.got)}\t{p.verdict}\n")
    os.replace(tmp, path)


def load_results(pictures, path, stamp):
    """Fills got from an earlier run's file when it was made from this corpus."""
    if not os.path.isfile(path):
        return False
    with open(path, encoding="utf-8") as f:
        if f.readline().strip() != f"# corpus {stamp}":
            return False
        f.readline()
        rows = {}
        for line in f:
            file, _, _, got, _ = line.rstrip("\n").split("\t")
            rows[file] = [t for t in got.split("|") if t]
    if any(p.file not in rows for p in pictures):
        return False
    for p in pictures:
        p.got = rows[p.file]
    return True


def kinds_of(pictures):
    order = []
    for p in pictures:
        if p.kind not in order:
            order.append(p.kind)
    # Clean and damaged symbols, then pairs, then negatives, then photos.
    def rank(kind):
        return (kind.startswith("photo"), kind.startswith("neg-"), "+" in kind)
    return sorted(order, key=rank)


def summary(pictures, floors):
    """Prints the per-kind table; returns the list of failures."""
    failures = []
    print(f"{'kind':34} {'pictures':>8} {'read':>6} {'rate':>7} {'floor':>7} {'wrong':>6}")
    for kind in kinds_of(pictures):
        group = [p for p in pictures if p.kind == kind]
        wrong = sum(1 for p in group if p.wrong)
        errors = sum(1 for p in group if p.error)
        floor = floors.get(kind, 0.0)
        if group[0].negative:
            print(f"{kind:34} {len(group):8} {'-':>6} {'-':>7} {'-':>7} {wrong:6}")
        else:
            read = sum(1 for p in group if p.read)
            rate = 100.0 * read / len(group)
            mark = "  BELOW FLOOR" if rate < floor else ""
            print(f"{kind:34} {len(group):8} {read:6} {rate:6.1f}% {floor:6.1f}% {wrong:6}{mark}")
            if rate < floor:
                failures.append(f"{kind}: read rate {rate:.1f}% is below its floor of {floor:.1f}%")
        if errors:
            print(f"{'':34} {errors} picture(s) with errors")
    for p in pictures:
        if p.error:
            failures.append(f"{p.file}{' ' + ' '.join(p.options) if p.options else ''}: {p.error}")
        elif p.wrong:
            failures.append(f"{p.file} ({p.kind}): wrong result {p.wrong!r}, expected {p.expected!r}")
    present = {p.kind for p in pictures}
    photos_present = any(kind.startswith("photo") for kind in present)
    for kind, floor in sorted(floors.items()):
        if kind not in present and floor > 0:
            if kind.startswith("photo") and not photos_present:
                # A checkout without the folder of real photos makes the corpus without them.
                print(f"NOTE {kind}: no real photos in this corpus (TARVELON_REAL_SAMPLES); not checked")
                continue
            failures.append(f"{kind}: has a floor of {floor:.1f}% but no pictures in the corpus")
    return failures


FLOORS_HEADER = """\
# Lowest read rate, in percent, that each kind of picture in the scan corpus must keep: the
# rate the scan reader measured, rounded down to a multiple of 5 (the corpus is the same on
# every run, so this is a margin against small changes of the tools, not against noise).
# Negatives have no floor: any text read from them fails the run. Rewrite with
#   run_corpus.py ... --write-floors tests/scan/floors.tsv
"""


def write_floors(pictures, path):
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8", newline="\n") as f:
        f.write(FLOORS_HEADER)
        for kind in kinds_of(pictures):
            group = [p for p in pictures if p.kind == kind]
            if group[0].negative:
                continue
            rate = 100.0 * sum(1 for p in group if p.read) / len(group)
            f.write(f"{kind}\t{5 * math.floor(rate / 5 + 1e-9):g}\n")
    os.replace(tmp, path)


def report(sets, names):
    """The README's Markdown table: per kind, pictures, each reader's read count, the first
    reader's lead over the best of the others, and wrong results; negatives in one row."""
    pictures = sets[0]
    print("| kind | pictures | " + " | ".join(names) + f" | {names[0]} - best other | wrong: "
          + " / ".join(names) + " |")
    print("|" + "---|" * (4 + len(names)))

    def row(label, idx, negative):
        reads = [sum(1 for i in idx if s[i].read) for s in sets]
        wrongs = [sum(1 for i in idx if s[i].wrong) for s in sets]
        cells = ["" for _ in sets] if negative else [str(r) for r in reads]
        lead = "" if negative else f"{reads[0] - max(reads[1:]):+d}"
        print(f"| {label} | {len(idx)} | " + " | ".join(cells) + f" | {lead} | "
              + " / ".join(map(str, wrongs)) + " |")

    kinds = kinds_of(pictures)
    for kind in kinds:
        if not kind.startswith("neg-"):
            row(kind, [i for i, p in enumerate(pictures) if p.kind == kind], False)
    negatives = [k for k in kinds if k.startswith("neg-")]
    if negatives:
        label = "no Code 39: " + ", ".join(k[4:] for k in negatives)
        row(label, [i for i, p in enumerate(pictures) if p.negative], True)
    positives = [i for i, p in enumerate(pictures) if not p.negative]
    row(f"**all with a symbol**", positives, False)
    print(f"| **wrong results, all {len(pictures)} pictures** | {len(pictures)} | "
          + " | ".join("" for _ in sets) + " | | "
          + " / ".join(str(sum(1 for p in s if p.wrong)) for s in sets) + " |")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tarvelon", required=True)
    parser.add_argument("--corpus", required=True)
    parser.add_argument("--floors", required=True)
    parser.add_argument("--results", help="folder for the per-picture results (default: CORPUS/../results)")
    parser.add_argument("--jobs", type=int, default=os.cpu_count())
    parser.add_argument("--kind", action="append", help="only pictures of this kind (repeatable)")
    parser.add_argument("--write-floors", metavar="FILE", help="write the measured rates as floors")
    parser.add_argument("--report", action="store_true", help="also run the oracles; print the README table")
    parser.add_argument("--zbarimg", default="zbarimg", help="the zbar oracle (default: zbarimg)")
    parser.add_argument("--zxingreader", default="ZXingReader", help="the ZXing oracle (default: ZXingReader)")
    opts = parser.parse_args()
    corpus = os.path.abspath(opts.corpus)
    results = opts.results or os.path.join(os.path.dirname(corpus), "results")
    os.makedirs(results, exist_ok=True)
    with open(os.path.join(corpus, "stamp"), encoding="utf-8") as f:
        stamp = f.read().strip()
    pictures = load_manifest(corpus)
    if opts.kind:
        pictures = [p for p in pictures if p.kind in opts.kind]
    floors = load_floors(opts.floors)
    if opts.kind:
        floors = {k: v for k, v in floors.items() if k in opts.kind}

    read_all(pictures, tarvelon_reader(opts.tarvelon), opts.jobs)
    out = os.path.join(results, "tarvelon.tsv")
    write_results(pictures, out)
    failures = summary(pictures, floors)
    if opts.write_floors:
        write_floors(pictures, opts.write_floors)
        print(f"floors written to {opts.write_floors}")
    print(f"per-picture results: {out}")

    if opts.report:
        sets = [pictures]
        for name, reader in (("zbarimg", zbar_reader(opts.zbarimg)),
                             ("ZXingReader", zxing_reader(opts.zxingreader))):
            theirs = load_manifest(corpus)
            if opts.kind:
                theirs = [p for p in theirs if p.kind in opts.kind]
            cache = os.path.join(results, f"{name}.tsv")
            if not load_results(theirs, cache, stamp):
                shown = rendered_for_peers(theirs, os.path.join(results, "pages"))
                read_all(shown, reader, opts.jobs)
                for p, q in zip(theirs, shown):
                    p.got, p.error = q.got, q.error
                crashed = [p for p in theirs if p.error]
                if crashed:
                    print(f"{name} crashed on {len(crashed)} picture(s), counted as not read by it:")
                    for p in crashed:
                        print(f"  {p.file}")
                if not opts.kind:
                    write_results(theirs, cache, stamp)
            sets.append(theirs)
        print()
        report(sets, ["Tarvelon", "zbarimg", "ZXingReader"])
        # What to look at next: pictures an oracle reads and Tarvelon does not.
        behind = os.path.join(results, "oracle_only.tsv")
        with open(behind, "w", encoding="utf-8", newline="\n") as f:
            f.write("file\tkind\texpected\ttarvelon\tzbarimg\tZXingReader\n")
            for ours, zbar, zxing in zip(*sets):
                if not ours.read and (zbar.read or zxing.read):
                    f.write(f"{ours.file}\t{ours.kind}\t{'|'.join(ours.expected)}\t{'|'.join(ours.got)}\t"
                            f"{'|'.join(zbar.got)}\t{'|'.join(zxing.got)}\n")
        print(f"\npictures an oracle reads and Tarvelon does not: {behind}")

    for line in failures:
        print("FAIL", line)
    print("PASS" if not failures else f"FAILED: {len(failures)} problem(s)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
