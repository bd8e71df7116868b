#!/usr/bin/python3
"""Checks run_corpus.py itself against a stand-in for `tarvelon read --all` whose answers are
fixed per file, so that a runner that misses a wrong result, a crash or a rate below its floor
cannot pass the corpus silently.

  runner_check.py --work DIR
"""
import argparse
import json
import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))

# Prints what tarvelon read --all would: "FILE<TAB>TEXT" per symbol with several files, the
# bare text with one, "FILE:1<TAB>TEXT" for a PDF's page always; status 1 when some picture
# read nothing. "CRASH" aborts the process.
FAKE_READER = r'''#!/usr/bin/env python3
import json, os, sys
answers = json.load(open(os.environ["FAKE_ANSWERS"]))
args = sys.argv[3:]
files = [a for i, a in enumerate(args) if not a.startswith("--") and not args[i - 1] == "--dpi"]
status = 0
for f in files:
    texts = answers.get(os.path.basename(f), [])
    if texts == ["CRASH"]:
        os.abort()
    if not texts:
        status = 1
    for t in texts:
        if f.endswith(".pdf"):
            print(f"{f}:1\t{t}")
        else:
            print(f"{f}\t{t}" if len(files) > 1 else t)
sys.exit(status)
'''

# The oracles: ZXingReader prints "FILE Code39 "TEXT"" and dies on an assertion for the whole
# call when one file makes it fail; zbarimg reads nothing here.
FAKE_ZXING = r'''#!/usr/bin/env python3
import json, os, sys
answers = json.load(open(os.environ["FAKE_PEER_ANSWERS"]))
files = sys.argv[4:]
if any(answers.get(os.path.basename(f)) == ["CRASH"] for f in files):
    os.abort()
for f in files:
    for t in answers.get(os.path.basename(f), []) or ["None"]:
        print(f"{f} Code39 \"{t}\"" if t != "None" else f"{f} None")
'''
FAKE_ZBAR = "#!/bin/sh\nexit 4\n"

# A blank page, for ghostscript to render for the oracles.
BLANK_PDF = (b"%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
             b"2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n"
             b"3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 72 72] >> endobj\n"
             b"trailer << /Root 1 0 R >>\n%%EOF\n")

# Nine pictures: with eight files per call the last call has a single file, whose output has
# no file name in front.
MANIFEST = [
    ("clean", "a.png", "AB12", ""),
    ("clean", "b.png", "CD34", ""),
    ("clean", "c.png", "EF56", ""),
    ("clean", "d.png", "GH78", ""),
    ("two", "e.png", "X1|Y2", ""),
    ("photo", "f.png", "165627", "001EC947D49B"),
    ("neg-noise", "g.png", "", ""),
    ("neg-text", "h.png", "", ""),
    ("photo", "i.png", "404785", ""),
    ("pdf-600", "j.pdf", "PQ", "", "--dpi 600"),
]
ALL_READ = {"a.png": ["AB12"], "b.png": ["CD34"], "c.png": ["EF56"], "d.png": ["GH78"],
            "e.png": ["X1", "Y2"], "f.png": ["165627"], "i.png": ["404785"], "j.pdf": ["PQ"]}

# name, answers that differ from ALL_READ, floors, expected exit status, text the output must hold
CASES = [
    ("every picture read", {}, {"clean": 100, "photo": 100}, 0, "PASS"),
    ("a second genuine symbol in a photo is allowed", {"f.png": ["165627", "001EC947D49B"]}, {}, 0,
     "PASS"),
    ("a text read from a negative is wrong", {"g.png": ["A"]}, {}, 1, "g.png (neg-noise): wrong result"),
    ("a wrong text beside the right one is wrong", {"b.png": ["CD34", "CD3"]}, {}, 1,
     "b.png (clean): wrong result"),
    ("a wrong text in the last call of one file is wrong", {"i.png": ["404786"]}, {}, 1,
     "i.png (photo): wrong result"),
    ("one of two symbols is not a read", {"e.png": ["X1"]}, {"two": 100}, 1,
     "two: read rate 0.0% is below its floor"),
    ("a rate below its floor fails", {"a.png": []}, {"clean": 80}, 1,
     "clean: read rate 75.0% is below its floor of 80.0%"),
    ("a rate on its floor passes", {"a.png": []}, {"clean": 75}, 0, "PASS"),
    ("a crash fails and names the picture", {"c.png": ["CRASH"]}, {}, 1, "c.png: exit status"),
    ("a floor for a kind with no pictures fails", {}, {"rotate-any": 50}, 1,
     "rotate-any: has a floor of 50.0% but no pictures"),
    ("a PDF page read with its options", {}, {"pdf-600": 100}, 0, "PASS"),
    ("a wrong text on a PDF page is wrong", {"j.pdf": ["PR"]}, {}, 1, "j.pdf (pdf-600): wrong result"),
    # With --report: the oracle that crashes on c.png still reads the other seven of its call.
    ("an oracle's crash is its failure on that picture alone", {}, {}, 0,
     "| clean | 4 | 4 | 0 | 3 | +1 |", {"c.png": ["CRASH"]}),
]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--work", required=True)
    opts = parser.parse_args()
    work = os.path.abspath(opts.work)
    shutil.rmtree(work, ignore_errors=True)
    corpus = os.path.join(work, "corpus")
    os.makedirs(corpus)
    with open(os.path.join(corpus, "stamp"), "w") as f:
        f.write("check\n")
    with open(os.path.join(corpus, "manifest.tsv"), "w") as f:
        f.write("kind\tfile\texpected\tallowed\n")
        for row in MANIFEST:
            f.write("\t".join(row) + "\n")
    with open(os.path.join(corpus, "j.pdf"), "wb") as f:
        f.write(BLANK_PDF)
    programs = {}
    for name, text in (("tarvelon", FAKE_READER), ("ZXingReader", FAKE_ZXING), ("zbarimg", FAKE_ZBAR)):
        programs[name] = os.path.join(work, "fake-" + name)
        with open(programs[name], "w") as f:
            f.write(text)
        os.chmod(programs[name], 0o755)
    reader = programs["tarvelon"]

    failed = 0
    for name, changes, floors, status, needle, *peer_changes in CASES:
        answers = dict(ALL_READ, **changes)
        answers_file = os.path.join(work, "answers.json")
        with open(answers_file, "w") as f:
            json.dump(answers, f)
        report = []
        peer_answers_file = os.path.join(work, "peer-answers.json")
        if peer_changes:
            shutil.rmtree(os.path.join(work, "results"), ignore_errors=True)
            report = ["--report", "--zbarimg", programs["zbarimg"], "--zxingreader", programs["ZXingReader"]]
            with open(peer_answers_file, "w") as f:
                json.dump(dict(ALL_READ, **peer_changes[0]), f)
        floors_file = os.path.join(work, "floors.tsv")
        with open(floors_file, "w") as f:
            f.write("# floors\n" + "".join(f"{k}\t{v}\n" for k, v in floors.items()))
        proc = subprocess.run(
            [sys.executable, os.path.join(HERE, "run_corpus.py"), "--tarvelon", reader, "--corpus", corpus,
             "--floors", floors_file, "--results", os.path.join(work, "results")] + report,
            capture_output=True, text=True, env=dict(os.environ, FAKE_ANSWERS=answers_file, FAKE_PEER_ANSWERS=peer_answers_file))
        ok = proc.returncode == status and needle in proc.stdout
        print(("ok  " if ok else "FAIL") + f" {name}: status {proc.returncode} (want {status})")
        if not ok:
            failed += 1
            print(f"     wanted {needle!r} in:\n" + proc.stdout + proc.stderr)
    print("PASS" if not failed else f"FAILED: {failed} case(s)")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
