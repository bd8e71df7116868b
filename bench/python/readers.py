#!/usr/bin/python3
"""tarvelon.read beside zxingcpp.read_barcode and pyzbar.decode, in one process on the same
grey NumPy arrays (each reader held to Code 39): the sample photos and generated pictures
(drawn, turned, blurred, noisy, unevenly lit). Prints read rate and time per picture, with
tarvelon's ratio to each; then 8 Python threads reading at once against one thread.

    PYTHONPATH=build/python bench/python/readers.py [photo folder ...]

COUNT (default 1000) sets the number of generated pictures, ROUNDS (default 3) how often
each reader's pass is timed (the best counts). PER_PICTURE=1 prints, before the rest, each
sample photo's time (the best of five) in tarvelon.read and zxingcpp.read_barcode.
"""

import os
import pathlib
import sys
import threading
import time

import numpy as np
from PIL import Image, ImageFilter

import tarvelon

try:
    import zxingcpp
except ImportError:  # pragma: no cover
    zxingcpp = None
try:
    from pyzbar import pyzbar
except ImportError:  # pragma: no cover
    pyzbar = None

ALPHABET = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%"


def sample_photos(folders):
    cases = []
    for folder in folders:
        folder = pathlib.Path(folder)
        lines = (folder / "expected.tsv").read_text().splitlines()[1:]
        for line in lines:
            name, text = line.split("\t")[:2]
            grey = np.asarray(Image.open(folder / name).convert("L"))
            cases.append((grey, text))
    return cases


def generated(count, seed=7):
    """Drawings of random data, each turned by up to 20 degrees, blurred, lit unevenly and
    noisy, as grey arrays with the text they hold."""
    rng = np.random.default_rng(seed)
    cases = []
    for _ in range(count):
        text = "".join(rng.choice(list(ALPHABET.replace(" ", "")), size=rng.integers(4, 11)))
        pixels = tarvelon.draw(text, scale=int(rng.integers(2, 4)), human_readable=False)
        picture = Image.fromarray(np.pad(pixels, 40, constant_values=255))
        picture = picture.rotate(float(rng.uniform(-20, 20)), expand=True, fillcolor=255,
                                 resample=Image.BILINEAR)
        picture = picture.filter(ImageFilter.GaussianBlur(float(rng.uniform(0.3, 1.2))))
        grey = np.asarray(picture, dtype=np.float32)
        h, w = grey.shape
        light = np.linspace(rng.uniform(0.6, 1.0), rng.uniform(0.6, 1.0), w)[None, :]
        grey = grey * light + rng.normal(0, rng.uniform(2, 12), grey.shape)
        cases.append((np.clip(grey, 0, 255).astype(np.uint8), text))
    return cases


def readers():
    found = {"tarvelon": lambda a: [s.text for s in tarvelon.read(a).valid]}
    if zxingcpp is not None:
        code39 = zxingcpp.BarcodeFormat.Code39

        # read_barcode, not read_barcodes: Debian's zxing-cpp 1.4 aborts in read_barcodes on
        # two of the Code 32 box photos (an assertion in Result::operator==).
        def zxing(array):
            found = zxingcpp.read_barcode(array, formats=code39)
            return [found.text] if found is not None and found.valid else []

        found["zxingcpp"] = zxing
    if pyzbar is not None:
        symbols = [pyzbar.ZBarSymbol.CODE39]
        found["pyzbar"] = lambda a: [
            r.data.decode("latin-1") for r in pyzbar.decode(a, symbols=symbols)
        ]
    return found


def measure(name, cases, rounds):
    print(f"== {name}: {len(cases)} pictures ==")
    results = {}
    for reader, read in readers().items():
        best = float("inf")
        for _ in range(rounds):
            start = time.perf_counter()
            texts = [read(array) for array, _ in cases]
            best = min(best, time.perf_counter() - start)
        right = sum(expected in got for got, (_, expected) in zip(texts, cases))
        results[reader] = (right, best)
    ours = results["tarvelon"][1]
    for reader, (right, seconds) in results.items():
        ratio = "" if reader == "tarvelon" else f"  tarvelon takes {ours / seconds:.2f}x its time"
        print(f"{reader:9} read {right:4}/{len(cases)}  {seconds / len(cases) * 1000:7.2f} ms a picture{ratio}")


def per_picture(folders, rounds=5):
    print("== each sample photo, best of five ==")
    read = readers()
    for folder in folders:
        folder = pathlib.Path(folder)
        for line in (folder / "expected.tsv").read_text().splitlines()[1:]:
            name = line.split("\t")[0]
            grey = np.asarray(Image.open(folder / name).convert("L"))
            times = {}
            for reader in ("tarvelon", "zxingcpp"):
                if reader not in read:
                    continue
                best = float("inf")
                for _ in range(rounds):
                    start = time.perf_counter()
                    read[reader](grey)
                    best = min(best, time.perf_counter() - start)
                times[reader] = f"{reader} {best * 1000:7.2f} ms"
            print(f"{name:14} {grey.shape[1]:5} x {grey.shape[0]:<5} " + "  ".join(times.values()))


def threads_against_one(cases, threads=8):
    """8 Python threads reading the arrays at once against one thread, for tarvelon and, in
    the same run, zxingcpp. Beside the wall times: the processor time the threads took
    (time.thread_time, summed) against one thread's, which is more than 1 only where the
    threads slow each other down (a lock, the GIL, shared memory), and the cores they ran
    on on average (processor time over wall time), which is fewer than the threads when the
    machine's other work takes the rest."""
    arrays = [a for a, _ in cases]
    print(f"== {threads} Python threads against 1 on {len(arrays)} pictures "
          f"({os.cpu_count()} cores, load average {os.getloadavg()[0]:.1f}) ==")
    found = readers()
    for name in ("tarvelon", "zxingcpp"):
        if name not in found:
            continue
        read = found[name]
        spent = []

        def work(part):
            start = time.thread_time()
            for array in part:
                read(array)
            spent.append(time.thread_time() - start)

        start = time.perf_counter()
        work(arrays)
        one = time.perf_counter() - start
        one_cpu = spent.pop()
        # Equal shares in order: the photos come as 8 copies of the set, and taking every
        # 8th gave the threads of even places only the even photos (14 of them, 2 apart).
        parts = [arrays[len(arrays) * i // threads:len(arrays) * (i + 1) // threads]
                 for i in range(threads)]
        workers = [threading.Thread(target=work, args=(p,)) for p in parts]
        start = time.perf_counter()
        for w in workers:
            w.start()
        for w in workers:
            w.join()
        many = time.perf_counter() - start
        many_cpu = sum(spent)
        print(f"{name:9} 1 thread {one:.2f} s, {threads} threads {many:.2f} s: {one / many:.2f}x"
              f" as fast; processor time {many_cpu / one_cpu:.2f}x one thread's,"
              f" on {many_cpu / many:.1f} cores")


def main():
    rounds = int(os.environ.get("ROUNDS", "3"))
    folders = sys.argv[1:]
    if not folders:
        here = pathlib.Path(__file__).resolve().parents[2]
        for base in (here.parent / "shared", here.parent.parent / "shared"):
            if (base / "samples/real/expected.tsv").exists():
                folders = [base / "samples/real", base / "samples/code32"]
                break
    if folders and os.environ.get("PER_PICTURE"):
        per_picture(folders)
    if folders:
        photos = sample_photos(folders)
        measure("sample photos", photos, rounds)
        threads_against_one(photos * 8)
    cases = generated(int(os.environ.get("COUNT", "1000")))
    if cases:
        measure("generated pictures", cases, rounds)
        threads_against_one(cases)


if __name__ == "__main__":
    main()
