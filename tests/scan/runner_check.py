#!/usr/bin/env python3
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
# bare text with one; status 1 when some picture read nothing. "CRASH" aborts the process.
FAKE_READER = r'''#!/usr/bin/env python3
import json, os, sys
answers = json.load(open(os.environ["FAKE_ANSWERS"]))
files = sys.argv[3:]
status = 0
for f in files:
    texts = answers.get(os.path.basename(f), [])
    if texts == ["CRASH"]:
        os.abort()
    if not texts:
        status = 1
    for t in texts:
        print(f"{f}\t{t}" if len(files) > 1 else t)
sys.exit(status)
'''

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
]
ALL_READ = {"a.png": ["AB12"], "b.png": ["CD34"], "c.png": ["EF56"], "d.png": ["GH78"],
            "e.png": ["X1", "Y2"], "f.png": ["165627"], "i.png": ["404785"]}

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
    reader = os.path.join(work, "fake-tarvelon")
    with open(reader, "w") as f:
        f.write(FAKE_READER)
    os.chmod(reader, 0o755)

    failed = 0
    for name, changes, floors, status, needle in CASES:
        answers = dict(ALL_READ, **changes)
        answers_file = os.path.join(work, "answers.json")
        with open(answers_file, "w") as f:
            json.dump(answers, f)
        floors_file = os.path.join(work, "floors.tsv")
        with open(floors_file, "w") as f:
            f.write("# floors\n" + "".join(f"{k}\t{v}\n" for k, v in floors.items()))
        proc = subprocess.run(
            [sys.executable, os.path.join(HERE, "run_corpus.py"), "--tarvelon", reader, "--corpus", corpus,
             "--floors", floors_file, "--results", os.path.join(work, "results")],
            capture_output=True, text=True, env=dict(os.environ, FAKE_ANSWERS=answers_file))
        ok = proc.returncode == status and needle in proc.stdout
        print(("ok  " if ok else "FAIL") + f" {name}: status {proc.returncode} (want {status})")
        if not ok:
            failed += 1
            print(f"     wanted {needle!r} in:\n" + proc.stdout + proc.stderr)
    print("PASS" if not failed else f"FAILED: {failed} case(s)")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
