#!/usr/bin/python3
"""Builds the accuracy corpus of the scan reader into a directory of the build tree.

  make_corpus.py --tarvelon BIN --out DIR [--real DIR] [--jobs N]

Clean Code 39 symbols come from three generators: `tarvelon draw` (with and without print
optimisation and the human-readable line, scales 1 to 4), zint (X-dimension 1 to 4 pixels, 2:1)
and GNU barcode (3:1, rendered anti-aliased by ghostscript). Each is trimmed and given a white
margin of ten modules, then damaged with ImageMagick, one damage at a time and in pairs.
Beside them, symbols at every scale: close-ups of 20 to 200 pixels a module (quiet zones cut
or gone), clean symbols and photos enlarged up to eight times by three filters, tiny modules of
0.7 to 1.5 pixels, zint's drawings without quiet zones as JPEG and Tarvelon's own at scale 20.
Negatives hold no Code 39 at all (stripes of every period, halftone screens, woven cloth,
symbols cut in two among them). The real photos are used as they are, rotated by every 15 degrees, and as the
pages of PDF files scanned at 150 dpi, read at 150, 300, 600 and 1200 dpi. Everything is drawn
from fixed seeds, so the same tools give the same pictures.

DIR/manifest.tsv has one row per picture: kind, file (relative to DIR, or absolute for a photo
used as it is), expected texts and allowed texts (each list joined by "|", which is not a Code 39
character), and for a PDF the options it is read with (`--dpi 600`). A picture counts as read
when every expected text is printed; a printed text that is neither expected nor allowed is a
wrong result.

DIR/stamp holds a digest of this script, the tools' versions, Tarvelon's drawing of a few
symbols and the photos; when it matches, nothing is regenerated. The corpus is built beside DIR
and moved into place only when complete.
"""
import argparse
import concurrent.futures
import hashlib
import uuid
import math
import os
import random
import shutil
import struct
import subprocess
import sys
import zlib

DATA_CHARS = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%"
QUIET_MODULES = 10
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
# One ImageMagick thread per call: the pool already fills every core, and noise and plasma stay
# the same from run to run only when a single thread draws the random numbers.
TOOL_ENV = dict(os.environ, MAGICK_THREAD_LIMIT="1", OMP_NUM_THREADS="1")


def check_char(data):
    return DATA_CHARS[sum(DATA_CHARS.index(c) for c in data) % 43]


def run(args, **kwargs):
    proc = subprocess.run(args, capture_output=True, env=TOOL_ENV, **kwargs)
    if proc.returncode != 0:
        raise RuntimeError(f"{' '.join(map(str, args))} failed ({proc.returncode}): "
                           f"{proc.stderr.decode('utf-8', 'replace').strip()}")
    return proc.stdout


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n":
        raise RuntimeError(f"{path}: not a PNG file")
    return struct.unpack(">II", head[16:24])


def read_grey(path):
    """Width, height and 8-bit grey pixels of any picture ImageMagick reads."""
    data = run(["convert", path, "-colorspace", "Gray", "-depth", "8", "gray:-"])
    w, h = png_size(path)
    assert len(data) == w * h, path
    return w, h, data


def write_pgm(path, width, height, pixels):
    with open(path, "wb") as f:
        f.write(b"P5\n%d %d\n255\n" % (width, height))
        f.write(bytes(pixels))


def random_data(rng, max_length, alphabet=DATA_CHARS):
    while True:
        data = "".join(rng.choice(alphabet) for _ in range(rng.randint(1, max_length)))
        if data.strip(" ") == data:  # a batch line keeps no outer spaces
            return data


# PNG output without time chunks, so the same pixels give the same file.
def png_out(path):
    return ["-define", "png:exclude-chunks=date,time", "-depth", "8", path]


# --- clean symbols -----------------------------------------------------------------------

class Base:
    """A clean symbol: its file, texts, module width in pixels and bar box (x0, y0, x1, y1)."""

    def __init__(self, name, path, texts, module, source):
        self.name, self.path, self.texts, self.module, self.source = name, path, texts, module, source
        self.size = None
        self.bars = None


def finish_base(base):
    """Trims the generator's margins, puts a margin of QUIET_MODULES on every side, and finds
    the bars: the first and last dark pixel of a row a third of the way down the dark box."""
    raw = base.path + ".raw.png"
    os.replace(base.path, raw)
    run(["convert", raw, "-colorspace", "Gray", "-trim", "+repage", "-bordercolor", "white",
         "-border", str(QUIET_MODULES * base.module)] + png_out(base.path))
    os.remove(raw)
    w, h, px = read_grey(base.path)
    rows = [y for y in range(h) if min(px[y * w:(y + 1) * w]) < 128]
    top, bottom = rows[0], rows[-1]
    # Bars start at the top in every generator here; text, if any, is below them.
    y = top + (bottom - top) // 3
    row = px[y * w:(y + 1) * w]
    dark = [x for x in range(w) if row[x] < 128]
    # The bars end where the first column that is white all the way down from the top is.
    bar_bottom = top
    while bar_bottom + 1 < h and px[(bar_bottom + 1) * w + dark[0]] < 128:
        bar_bottom += 1
    base.size = (w, h)
    base.bars = (dark[0], top, dark[-1] + 1, bar_bottom + 1)
    return base


def make_bases(tarvelon, work, rng, jobs):
    os.makedirs(work)
    bases = []
    # Tarvelon: every combination of print optimisation, text and scale, the check character on
    # every other one.
    batches = []
    for p in (0, 1):
        for h in (0, 1):
            for scale in (1, 2, 3, 4):
                check = (p + h + scale) % 2 == 1
                datas = [random_data(rng, 20 if scale <= 2 else 12) for _ in range(3)]
                batches.append((p, h, scale, check, datas))
    for p, h, scale, check, datas in batches:
        tag = f"tarvelon-p{p}h{h}s{scale}{'c' if check else ''}"
        out = os.path.join(work, tag)
        os.makedirs(out)
        listing = out + ".txt"
        with open(listing, "w", encoding="utf-8", newline="\n") as f:
            f.write("".join(d + "\n" for d in datas))
        flags = ["--scale", str(scale)]
        flags += [] if p else ["--no-print-optimize"]
        flags += [] if h else ["--no-text"]
        flags += ["--check"] if check else []
        run([tarvelon, "draw"] + flags + ["-o", out, "--batch", listing])
        for i, data in enumerate(datas):
            path = os.path.join(work, f"{tag}-{i}.png")
            os.replace(os.path.join(out, f"{i + 1:05d}.png"), path)
            text = data + check_char(data) if check else data
            bases.append(Base(f"{tag}-{i}", path, [text], scale, "tarvelon"))
        shutil.rmtree(out)
        os.remove(listing)
    # zint: 2:1, X of 1 to 4 pixels (zint's scale 0.5 is one pixel per module), text below.
    for module in (1, 2, 3, 4):
        for i in range(6):
            data = random_data(rng, 20 if module <= 2 else 12)
            check = i % 2 == 1
            path = os.path.join(work, f"zint-x{module}-{i}.png")
            args = ["zint", "-b", "8", "-d", data, "--scale", str(module / 2), "-o", path]
            args += ["--vers=1"] if check else []
            run(args)
            bases.append(Base(f"zint-x{module}-{i}", path, [data + check_char(data) if check else data],
                              module, "zint"))
    # GNU barcode: 3:1, one PostScript point per module, so 72 dpi per module pixel; with and
    # without its text line. Its narrow bars are thinned a little for ink spread.
    for module in (1, 2, 3, 4):
        for i in range(6):
            data = random_data(rng, 20 if module <= 2 else 12, DATA_CHARS.replace(" ", ""))
            check = i % 2 == 0
            path = os.path.join(work, f"gnu-m{module}-{i}.png")
            eps = path + ".eps"
            args = ["barcode", "-e", "39", "-b", data, "-E", "-o", eps]
            args += [] if check else ["-c"]
            args += ["-n"] if i % 3 != 2 else []
            run(args)
            run(["gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pnggray",
                 f"-r{72 * module}", "-dEPSCrop", "-dGraphicsAlphaBits=4", "-dTextAlphaBits=4",
                 f"-sOutputFile={path}", eps])
            os.remove(eps)
            bases.append(Base(f"gnu-m{module}-{i}", path, [data + check_char(data) if check else data],
                              module, "gnu"))
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        list(pool.map(finish_base, bases))
    return bases


# --- damage ------------------------------------------------------------------------------
# Each damage draws its parameters from the generator's random stream in the main process
# (params), and turns them into ImageMagick operations once the size of its input is known
# (ops). Damages that need the bar box of a clean symbol come first in a pair.

class Damage:
    order = 5
    needs_bars = False
    colour = False
    jpeg = False

    def params(self, rng, base):
        return {}

    def module_factor(self, p):
        return 1.0


class Clean(Damage):
    def ops(self, p, size, module, base):
        return []


class Scale(Damage):
    order = 3

    def __init__(self, factor):
        self.factor = factor

    def module_factor(self, p):
        return self.factor

    def ops(self, p, size, module, base):
        # Triangle filtering averages the covered pixels: antialiased edges, as a scanner
        # or a resampling viewer gives.
        return ["-filter", "Triangle", "-resize", f"{self.factor * 100:g}%"]


class Blur(Damage):
    order = 6

    def params(self, rng, base):
        return {"sigma": rng.uniform(0.2, 0.55)}

    def ops(self, p, size, module, base):
        # A Gaussian of sigma 0.55 module spreads an edge over about one module.
        return ["-blur", f"0x{p['sigma'] * module:.3f}"]


class Noise(Damage):
    order = 8

    def params(self, rng, base):
        return {"seed": rng.randrange(1 << 30), "amount": rng.uniform(0.4, 1.6)}

    def ops(self, p, size, module, base):
        return ["-seed", str(p["seed"]), "-attenuate", f"{p['amount']:.3f}", "+noise", "Gaussian"]


class Jpeg(Damage):
    order = 9
    jpeg = True

    def params(self, rng, base):
        return {"quality": rng.randint(15, 80)}

    def ops(self, p, size, module, base):
        return ["-quality", str(p["quality"])]


class Rotate(Damage):
    order = 4

    def __init__(self, any_angle):
        self.any_angle = any_angle
        self.next_step = 0

    def params(self, rng, base):
        if self.any_angle:
            return {"angle": round(rng.uniform(0, 360), 1)}
        self.next_step = self.next_step % 23 + 1  # 15, 30, ..., 345 in turn
        return {"angle": 15 * self.next_step}

    def ops(self, p, size, module, base):
        return ["-background", "white", "-rotate", f"{p['angle']:g}"]


class Perspective(Damage):
    order = 4

    def params(self, rng, base):
        return {"moves": [(rng.uniform(-0.12, 0.12), rng.uniform(-0.15, 0.15)) for _ in range(4)]}

    def ops(self, p, size, module, base):
        w, h = size
        corners = [(0, 0), (w, 0), (w, h), (0, h)]
        pairs = []
        for (x, y), (dx, dy) in zip(corners, p["moves"]):
            pairs.append(f"{x},{y} {x + dx * w:.1f},{y + dy * h:.1f}")
        return ["-virtual-pixel", "white", "-background", "white", "+distort", "Perspective",
                " ".join(pairs)]


class Gradient(Damage):
    order = 7

    def params(self, rng, base):
        return {"angle": rng.randrange(360), "dark": rng.randint(25, 60)}

    def ops(self, p, size, module, base):
        w, h = size
        return ["(", "-size", f"{w}x{h}", "-define", f"gradient:angle={p['angle']}",
                f"gradient:white-gray{p['dark']}", ")", "-compose", "Multiply", "-composite"]


class Shadow(Damage):
    order = 7

    def params(self, rng, base):
        return {"line": (rng.uniform(0.2, 0.8), rng.uniform(0.2, 0.8)), "angle": rng.uniform(0, 360),
                "dark": rng.randint(25, 55), "soft": rng.uniform(0.01, 0.08)}

    def ops(self, p, size, module, base):
        # A soft-edged shade over one side of a line through the picture, as a hand or the
        # phone casts on a label.
        w, h = size
        cx, cy = p["line"][0] * w, p["line"][1] * h
        a = math.radians(p["angle"])
        r = 2 * (w + h)
        ux, uy = math.cos(a), math.sin(a)
        pts = [(cx + ux * r, cy + uy * r), (cx - ux * r, cy - uy * r),
               (cx - ux * r - uy * r, cy - uy * r + ux * r), (cx + ux * r - uy * r, cy + uy * r + ux * r)]
        poly = " ".join(f"{x:.1f},{y:.1f}" for x, y in pts)
        return ["(", "-size", f"{w}x{h}", "xc:white", "-fill", f"gray{p['dark']}", "-draw",
                f"polygon {poly}", "-blur", f"0x{max(1.0, p['soft'] * (w + h)):.1f}", ")",
                "-compose", "Multiply", "-composite"]


class LowContrast(Damage):
    order = 7

    def params(self, rng, base):
        low = rng.randint(30, 55)
        return {"low": low, "high": low + rng.randint(12, 25)}

    def ops(self, p, size, module, base):
        # Black becomes low% grey and white high% grey: grey bars on a grey ground.
        return ["+level", f"{p['low']}%,{p['high']}%"]


# Bar and ground colours whose luminance differs by at least a third of the range.
INKS = [(20, 30, 120), (120, 20, 20), (10, 80, 30), (70, 45, 20), (60, 20, 90), (0, 0, 0)]
GROUNDS = [(250, 230, 120), (190, 220, 250), (250, 200, 210), (215, 190, 150), (200, 250, 200),
           (255, 255, 255)]


class Colour(Damage):
    order = 7
    colour = True

    def params(self, rng, base):
        ink = rng.choice(INKS)
        ground = rng.choice([g for g in GROUNDS if ink != (0, 0, 0) or g != (255, 255, 255)])
        return {"ink": ink, "ground": ground}

    def ops(self, p, size, module, base):
        ink = "rgb(%d,%d,%d)" % p["ink"]
        ground = "rgb(%d,%d,%d)" % p["ground"]
        return ["-colorspace", "sRGB", "-type", "TrueColor", "+level-colors", f"{ink},{ground}"]


class Inverted(Damage):
    order = 7

    def ops(self, p, size, module, base):
        return ["-negate"]


class Ink(Damage):
    """Bars fatter (ink spread, gain) or thinner (starved print) than drawn, by a fraction of a
    module on each edge: drawn at four times the size, grown or shrunk, and averaged back."""
    order = 1

    def __init__(self, fatter):
        self.fatter = fatter

    def params(self, rng, base):
        return {"edge": rng.uniform(0.12, 0.3)}

    def ops(self, p, size, module, base):
        r = max(1, round(p["edge"] * module * 4))
        # Erode spreads the dark: the minimum over a neighbourhood.
        op = "Erode" if self.fatter else "Dilate"
        return ["-filter", "Point", "-resize", "400%", "-morphology", op, f"Disk:{r}",
                "-filter", "Box", "-resize", "25%"]


class QuietCut(Damage):
    """Cuts the margin left and right of the bars to three modules."""
    order = 0
    needs_bars = True

    def ops(self, p, size, module, base):
        x0, _, x1, _ = base.bars
        m = 3 * base.module
        left, right = max(0, x0 - m), min(size[0], x1 + m)
        return ["-crop", f"{right - left}x{size[1]}+{left}+0", "+repage"]


class Scratch(Damage):
    """A line across the bars from their top to their bottom, at a slant, so that each scan
    line loses a different character: white (scraped off) or black (a pen stroke)."""
    order = 0
    needs_bars = True

    def params(self, rng, base):
        return {"from": rng.uniform(0.0, 0.5), "to": rng.uniform(0.5, 1.0), "flip": rng.random() < 0.5,
                "white": rng.random() < 0.6, "width": rng.uniform(0.8, 2.0)}

    def ops(self, p, size, module, base):
        x0, y0, x1, y1 = base.bars
        xa = x0 + p["from"] * (x1 - x0)
        xb = x0 + p["to"] * (x1 - x0)
        if p["flip"]:
            xa, xb = xb, xa
        colour = "white" if p["white"] else "black"
        return ["-stroke", colour, "-strokewidth", f"{p['width'] * base.module:.2f}", "-draw",
                f"line {xa:.1f},{y0 - 2:.1f} {xb:.1f},{y1 + 2:.1f}"]


class Spot(Damage):
    """A round blot over the bars, white or black, up to half the bars' height across."""
    order = 0
    needs_bars = True

    def params(self, rng, base):
        return {"x": rng.uniform(0.1, 0.9), "y": rng.uniform(0.25, 0.75), "r": rng.uniform(0.15, 0.25),
                "white": rng.random() < 0.5}

    def ops(self, p, size, module, base):
        x0, y0, x1, y1 = base.bars
        cx, cy = x0 + p["x"] * (x1 - x0), y0 + p["y"] * (y1 - y0)
        r = p["r"] * (y1 - y0)
        colour = "white" if p["white"] else "black"
        return ["-fill", colour, "-stroke", "none", "-draw",
                f"circle {cx:.1f},{cy:.1f} {cx + r:.1f},{cy:.1f}"]


DAMAGES = {
    "scale-0.8": Scale(0.8),
    "scale-1.3": Scale(1.3),
    "scale-2.7": Scale(2.7),
    "blur": Blur(),
    "noise": Noise(),
    "jpeg": Jpeg(),
    "rotate-15": Rotate(False),
    "rotate-any": Rotate(True),
    "perspective": Perspective(),
    "gradient": Gradient(),
    "shadow": Shadow(),
    "low-contrast": LowContrast(),
    "colour": Colour(),
    "inverted": Inverted(),
    "ink-spread": Ink(True),
    "ink-thin": Ink(False),
    "quiet-3": QuietCut(),
    "scratch": Scratch(),
    "spot": Spot(),
}

PAIRS = [
    ("rotate-any", "blur"), ("rotate-any", "jpeg"), ("rotate-any", "noise"),
    ("rotate-any", "low-contrast"), ("rotate-any", "inverted"), ("rotate-any", "shadow"),
    ("rotate-any", "scratch"), ("rotate-any", "quiet-3"), ("rotate-any", "ink-spread"),
    ("perspective", "jpeg"), ("blur", "noise"), ("blur", "ink-spread"), ("gradient", "jpeg"),
    ("low-contrast", "noise"), ("colour", "jpeg"), ("scale-1.3", "rotate-any"),
    ("scale-0.8", "jpeg"), ("spot", "jpeg"), ("scratch", "blur"), ("ink-thin", "noise"),
    ("inverted", "blur"), ("perspective", "low-contrast"), ("shadow", "noise"), ("rotate-15", "jpeg"),
]

PER_KIND = 40
PER_PAIR = 16


def fits(damage, base):
    """Big scalings only of small symbols, so that pictures stay under about a megapixel."""
    if isinstance(damage, Scale) and damage.factor > 2:
        return base.module <= 2 and base.size[0] * base.size[1] * damage.factor ** 2 < 1.5e6
    return True


def pick_bases(rng, bases, count, damages):
    usable = [b for b in bases if all(fits(d, b) for d in damages)]
    picked = []
    while len(picked) < count:
        picked += rng.sample(usable, min(len(usable), count - len(picked)))
    return picked


def apply_steps(job):
    """Runs one picture's damages in order, one ImageMagick call each; returns its file."""
    base, steps, out = job
    src = base.path
    module = base.module
    tmp = []
    for i, (damage, p) in enumerate(steps):
        size = png_size(src)
        last = i == len(steps) - 1
        dst = out if last else f"{out}.step{i}.png"
        prefix = "PNG24:" if damage.colour and not dst.endswith(".jpg") else ""
        run(["convert", src] + damage.ops(p, size, module, base) + png_out(prefix + dst))
        module *= damage.module_factor(p)
        if not last:
            tmp.append(dst)
        src = dst
    for t in tmp:
        os.remove(t)
    return out


def damaged_jobs(rng, bases, out_dir):
    """(kind, job) for every damaged picture: each damage alone, then the pairs."""
    jobs = []
    for b in bases:
        jobs.append(("clean", (b, [(DAMAGES_CLEAN, {})], os.path.join(out_dir, f"clean-{b.name}.png"))))
    plans = [(kind, [kind]) for kind in DAMAGES] + [(f"{a}+{b}", [a, b]) for a, b in PAIRS]
    for kind, names in plans:
        damages = sorted((DAMAGES[n] for n in names), key=lambda d: d.order)
        count = PER_KIND if len(names) == 1 else PER_PAIR
        for i, b in enumerate(pick_bases(rng, bases, count, damages)):
            steps = [(d, d.params(rng, b)) for d in damages]
            ext = ".jpg" if damages[-1].jpeg else ".png"
            jobs.append((kind, (b, steps, os.path.join(out_dir, f"{kind}-{i:02d}-{b.name}{ext}"))))
    return jobs


DAMAGES_CLEAN = Clean()


# --- two symbols in one picture ----------------------------------------------------------

def two_symbol_jobs(rng, bases, out_dir):
    """Two symbols side by side or one above the other, each with its own margin; some of the
    pairs turned together by any angle."""
    jobs = []
    for kind, count in (("two-symbols", PER_KIND), ("two-symbols+rotate-any", PER_PAIR)):
        for i in range(count):
            a, b = rng.sample(bases, 2)
            while a.texts == b.texts:
                a, b = rng.sample(bases, 2)
            stacked = rng.random() < 0.6
            turn = ["-background", "white", "-rotate", f"{rng.uniform(0, 360):.1f}"] if "+" in kind else []
            out = os.path.join(out_dir, f"{kind}-{i:02d}.png")
            jobs.append((kind, (a, b, stacked, turn, out)))
    return jobs


def make_two(job):
    a, b, stacked, turn, out = job
    run(["convert", "-background", "white", "-gravity", "center", a.path, b.path,
         "-append" if stacked else "+append"] + turn + png_out(out))
    return out


# --- negatives ---------------------------------------------------------------------------

WORDS = ["LOT", "BATCH", "NET WT", "500 g", "BEST BEFORE", "12/2026", "MADE IN", "SERIAL",
         "A1-B2", "Code", "label", "shipping", "invoice", "Nr. 4471", "PART", "QTY 12", "ref:",
         "HELLO-42", "ZONE 7", "%$+/", "tel. 030 1234", "www.example.org"]


def neg_text(rng, path):
    lines = [" ".join(rng.choice(WORDS) for _ in range(rng.randint(2, 5))) for _ in range(rng.randint(1, 4))]
    pt = rng.randint(12, 40)
    return ["convert", "-size", f"{rng.randint(300, 800)}x{rng.randint(120, 400)}", "xc:white", "-font", FONT,
            "-pointsize", str(pt), "-fill", "black", "-annotate", f"+10+{pt + 5}", "\n".join(lines)]


def stripes_pgm(rng, path):
    """Regular vertical stripes: period 2 to 12 pixels, or one black column every 11."""
    w, h = rng.randint(200, 800), rng.randint(100, 500)
    if rng.random() < 0.3:
        period, dark = 11, 1
    else:
        period = rng.randint(2, 12)
        dark = rng.randint(1, period - 1)
    row = bytes(0 if x % period < dark else 255 for x in range(w))
    write_pgm(path, w, h, row * h)


def grating_pgm(rng, path):
    """Random bars of one to four modules, like a barcode of no symbology, or a sine grating."""
    w, h = rng.randint(300, 900), rng.randint(100, 400)
    if rng.random() < 0.6:
        module = rng.randint(1, 4)
        row = bytearray([255] * w)
        x = 10 * module
        dark = True
        while x < w - 10 * module:
            width = rng.randint(1, 4) * module
            if dark:
                row[x:x + width] = bytes(width)
            x += width
            dark = not dark
    else:
        period = rng.uniform(3, 20)
        row = bytearray(int(127.5 + 127.5 * math.sin(2 * math.pi * x / period)) for x in range(w))
    write_pgm(path, w, h, bytes(row) * h)


def noise_pgm(rng, path):
    """Uniform or salt-and-pepper noise, or a dithered grey ramp."""
    w, h = rng.randint(200, 700), rng.randint(150, 500)
    kind = rng.randrange(3)
    if kind == 0:
        px = bytes(rng.randrange(256) for _ in range(w * h))
    elif kind == 1:
        px = bytes(0 if rng.random() < 0.5 else 255 for _ in range(w * h))
    else:
        # Ordered dither of a horizontal ramp: a fine regular pattern of dots.
        bayer = [[0, 8, 2, 10], [12, 4, 14, 6], [3, 11, 1, 9], [15, 7, 13, 5]]
        px = bytes(0 if (x * 16 // w) <= bayer[y % 4][x % 4] else 255 for y in range(h) for x in range(w))
    write_pgm(path, w, h, px)


def neg_plain(rng, path):
    """A smooth surface: plasma blurred to a few soft shades, a little sensor noise, JPEG."""
    return ["convert", "-seed", str(rng.randrange(1 << 30)), "-size", f"{rng.randint(320, 800)}x{rng.randint(240, 600)}",
            "plasma:grey60-grey90", "-colorspace", "Gray", "-blur", f"0x{rng.randint(8, 30)}",
            "-attenuate", "0.3", "+noise", "Gaussian", "-quality", "70"]


OTHER_SYMBOLOGIES = {
    "code128": (20, lambda rng: "".join(rng.choice("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-.abcxyz")
                                         for _ in range(rng.randint(3, 16)))),
    "ean13": (13, lambda rng: "".join(rng.choice("0123456789") for _ in range(12))),
    "i2of5": (3, lambda rng: "".join(rng.choice("0123456789") for _ in range(2 * rng.randint(2, 8)))),
    "codabar": (18, lambda rng: rng.choice("ABCD") + "".join(rng.choice("0123456789-$:/.+")
                                                             for _ in range(rng.randint(3, 14))) + rng.choice("ABCD")),
    "code93": (25, lambda rng: "".join(rng.choice(DATA_CHARS.replace(" ", "")) for _ in range(rng.randint(3, 16)))),
}

NEGATIVE_COUNT = 16


def negative_jobs(rng, out_dir):
    jobs = []
    for kind, maker in (("neg-text", neg_text), ("neg-plain", neg_plain)):
        for i in range(NEGATIVE_COUNT):
            ext = ".jpg" if kind == "neg-plain" else ".png"
            path = os.path.join(out_dir, f"{kind}-{i:02d}{ext}")
            jobs.append((kind, ("command", maker(rng, path), path, [])))
    for kind, maker in (("neg-stripes", stripes_pgm), ("neg-grating", grating_pgm), ("neg-noise", noise_pgm)):
        for i in range(NEGATIVE_COUNT):
            pgm = os.path.join(out_dir, f"{kind}-{i:02d}.pgm")
            path = pgm[:-4] + ".png"
            seed = rng.randrange(1 << 30)
            # Some turned, so that rotated search meets them too.
            extra = ["-background", "white", "-rotate", str(rng.choice([15, 30, 45, 90, 137]))] if i % 3 == 2 else []
            jobs.append((kind, ("pgm", (maker, seed, pgm), path, extra)))
    for name, (number, data) in OTHER_SYMBOLOGIES.items():
        for i in range(NEGATIVE_COUNT):
            module = 1 + i % 3
            raw = os.path.join(out_dir, f"neg-{name}-{i:02d}.raw.png")
            path = os.path.join(out_dir, f"neg-{name}-{i:02d}.png")
            zint = ["zint", "-b", str(number), "-d", data(rng), "--scale", str(module / 2), "-w", "10", "-o", raw]
            variant = i % 4
            if variant == 0:
                extra = []
            elif variant == 1:
                extra = ["-background", "white", "-rotate", f"{rng.uniform(0, 360):.1f}"]
            elif variant == 2:
                extra = ["-blur", f"0x{0.4 * module:.2f}", "-attenuate", "0.6", "-seed",
                         str(rng.randrange(1 << 30)), "+noise", "Gaussian"]
            else:
                extra = ["-background", "white", "-rotate", str(rng.choice([15, 90, 180, 270])), "-quality", "40"]
                path = path[:-4] + ".jpg"
            jobs.append((f"neg-{name}", ("zint", zint, raw, path, extra)))
    return jobs


def make_negative(job):
    how = job[0]
    if how == "command":
        _, args, path, _ = job
        run(args + png_out(path) if path.endswith(".png") else args + [path])
        return path
    if how == "pgm":
        _, (maker, seed, pgm), path, extra = job
        maker(random.Random(seed), pgm)
        run(["convert", pgm] + extra + png_out(path))
        os.remove(pgm)
        return path
    _, zint, raw, path, extra = job
    run(zint)
    run(["convert", raw, "-colorspace", "Gray"] + extra + (png_out(path) if path.endswith(".png") else [path]))
    os.remove(raw)
    return path


# --- every scale --------------------------------------------------------------------------
# Symbols of any module size drawn from their element pattern, which Tarvelon's own drawing
# gives: narrow 3 pixels and wide 9 at scale 3 without print optimisation.

def element_pattern(tarvelon, text, work):
    """The symbol's elements from its first bar to its last: (dark, wide) pairs."""
    # A name of its own for each call: two pictures of the same text are made at once, and one
    # used to remove the pattern the other was about to read.
    path = os.path.join(work, f"pattern-{hashlib.sha1(text.encode()).hexdigest()[:12]}-"
                              f"{uuid.uuid4().hex[:12]}.png")
    run([tarvelon, "draw", "--no-print-optimize", "--no-text", "--scale", "3", "-o", path, "--", text])
    w, h, px = read_grey(path)
    os.remove(path)
    row = px[(h // 3) * w:(h // 3 + 1) * w]
    runs = []
    for v in row:
        dark = v < 128
        if runs and runs[-1][0] == dark:
            runs[-1][1] += 1
        else:
            runs.append([dark, 1])
    return [(dark, n > 6) for dark, n in runs[1:-1]]


def symbol_row(elements, module, ratio, quiet, phase=0.0, gain=0.0):
    """One row of grey levels, each pixel the part of it the bars cover (area sampling), with
    quiet modules on both sides, the first bar phase pixels further in."""
    edges = []
    x = quiet * module + phase
    for dark, wide in elements:
        w = module * (ratio if wide else 1)
        if dark:
            edges.append((x - gain / 2, x + w + gain / 2))
        x += w
    width = max(1, int(math.ceil(x + quiet * module)))
    cover = [0.0] * width
    for a, b in edges:
        for i in range(max(0, int(a)), min(width, int(math.ceil(b)))):
            cover[i] += max(0.0, min(b, i + 1) - max(a, i))
    return bytes(max(0, min(255, round(255 * (1 - c)))) for c in cover)


def closeup_jobs(rng, tarvelon, work, out_dir):
    """Close-ups: narrow elements of 20 to 200 pixels, sharp or blurred by up to a quarter
    module, with quiet zones of ten modules, of two, or none (cropped to the bars), upright or
    at a random angle, PNG or JPEG. Drawn at ten pixels a module, blurred and turned there, then
    enlarged: by pixel repetition when sharp and upright, smoothly otherwise."""
    # (blurred, quiet modules, turned, JPEG) for the pictures of each size, in turn.
    variants = [(False, 10, False, False), (True, 2, False, True), (False, 0, False, True),
                (True, 0, False, False), (False, 2, True, False), (True, 10, True, True),
                (False, 2, True, True), (True, 2, True, False)]
    jobs = []
    for module, length in ((20, 6), (50, 3), (100, 2), (200, 1)):
        for i, (blurred, quiet, turned, jpeg) in enumerate(variants):
            text = random_data(rng, length, DATA_CHARS.replace(" ", ""))
            if turned and module >= 200:
                quiet = min(quiet, 2)
            if turned and module >= 100:
                # Only near the axes: turned by any angle the biggest pass the picture limit.
                angle = 90 * rng.randrange(4) + rng.uniform(-15, 15)
            else:
                angle = rng.uniform(0, 360) if turned else 0
            ratio = rng.choice([2.0, 2.5, 3.0])
            sigma = rng.uniform(0.1, 0.25) if blurred else 0
            path = os.path.join(out_dir, f"closeup-{module}-{i}.{'jpg' if jpeg else 'png'}")
            jobs.append((f"closeup-{module}", (tarvelon, work, text, module, ratio, quiet, sigma, angle,
                                               rng.randint(60, 90) if jpeg else 0, path), [text]))
    return jobs


def make_closeup(job):
    tarvelon, work, text, module, ratio, quiet, sigma, angle, quality, path = job
    small = 10
    row = symbol_row(element_pattern(tarvelon, text, work), small, ratio, quiet)
    height = max(8 * small, len(row) // 6)
    pgm = path + ".pgm"
    write_pgm(pgm, len(row), height, row * height)
    ops = ["-blur", f"0x{sigma * small:.2f}"] if sigma else []
    if angle:
        ops += ["-background", "white", "-rotate", f"{angle:.1f}"]
    sharp = not sigma and not angle
    ops += ["-filter", "Point" if sharp else "Triangle", "-resize", f"{module * 100 // small}%"]
    out = ["-quality", str(quality), path] if quality else png_out(path)
    run(["convert", pgm] + ops + out)
    os.remove(pgm)
    return path


def tiny_jobs(rng, tarvelon, work, out_dir):
    """Narrow elements of 0.7 to 1.5 pixels, ratios 2, 2.5 and 3: clean (area-sampled, at a
    random phase to the pixels), blurred by a third of a module, or JPEG; and some of 0.8 to
    1.2 pixels inverted (light bars on dark)."""
    jobs = []
    for module in (0.7, 0.8, 0.9, 1.0, 1.2, 1.5):
        for ratio in (2.0, 2.5, 3.0):
            for finish in ("clean", "blur", "jpeg"):
                for i in range(2):
                    text = random_data(rng, 12, DATA_CHARS.replace(" ", ""))
                    ext = "jpg" if finish == "jpeg" else "png"
                    path = os.path.join(out_dir, f"tiny-{module}-r{ratio}-{finish}-{i}.{ext}")
                    jobs.append((f"tiny-{module}", (tarvelon, work, text, module, ratio, finish,
                                                    rng.random(), rng.randint(70, 90), path), [text]))
    # Light bars on dark at 0.8 to 1.2 pixels, from a generator of their own so that the
    # pictures above stay as they were.
    light = random.Random(3941)
    for module in (0.8, 0.9, 1.0, 1.2):
        for finish in ("clean", "blur", "jpeg"):
            text = random_data(light, 12, DATA_CHARS.replace(" ", ""))
            ratio = light.choice([2.0, 2.5, 3.0])
            ext = "jpg" if finish == "jpeg" else "png"
            path = os.path.join(out_dir, f"tiny-inverted-{module}-r{ratio}-{finish}.{ext}")
            jobs.append(("tiny-inverted", (tarvelon, work, text, module, ratio, finish + "+negate",
                                           light.random(), light.randint(70, 90), path), [text]))
    return jobs


def make_tiny(job):
    tarvelon, work, text, module, ratio, finish, phase, quality, path = job
    row = symbol_row(element_pattern(tarvelon, text, work), module, ratio, 10, phase)
    pgm = path + ".pgm"
    write_pgm(pgm, len(row), 40, row * 40)
    finish, _, negate = finish.partition("+")
    ops = ["-negate"] if negate else []
    ops += ["-blur", f"0x{module / 3:.3f}"] if finish == "blur" else []
    out = ["-quality", str(quality), path] if finish == "jpeg" else png_out(path)
    run(["convert", pgm] + ops + out)
    os.remove(pgm)
    return path


ENLARGE_FACTORS = (2, 4.5, 6, 8)
ENLARGE_FILTERS = ("point", "triangle", "lanczos")


def enlarge_jobs(rng, bases, real, out_dir):
    """Clean symbols and real photos enlarged 2, 4.5, 6 and 8 times by each filter, a few of
    each for every filter and factor. zint's drawings at half scale (one pixel a module) are
    left out: they hold no valid symbol at their own size either, for any reader."""
    jobs = []
    photos = read_expected(real) if real else []
    usable = [b for b in bases if not (b.source == "zint" and b.module == 1)]
    for filt in ENLARGE_FILTERS:
        for factor in ENLARGE_FACTORS:
            for b in rng.sample(usable, 4):
                path = os.path.join(out_dir, f"enlarge-{filt}-{factor:g}-{b.name}.png")
                jobs.append((f"enlarge-{filt}", (b.path, filt, factor, path), b.texts, []))
            for name, text, also in rng.sample(photos, min(3, len(photos))):
                path = os.path.join(out_dir, f"enlarge-{filt}-{factor:g}-{os.path.splitext(name)[0]}.png")
                jobs.append((f"enlarge-{filt}", (os.path.join(real, name), filt, factor, path), [text], also))
    return jobs


def make_enlarged(job):
    src, filt, factor, path = job
    run(["convert", src, "-filter", filt.capitalize(), "-resize", f"{factor * 100:g}%"] + png_out(path))
    return path


def drawing_jobs(rng, tarvelon, out_dir):
    """Drawings as they come: zint's (no quiet zone at all) saved as JPEG, and Tarvelon's own
    at scale 20 and 12 of long texts."""
    jobs = []
    for i in range(16):
        data = random_data(rng, 16, DATA_CHARS.replace(" ", ""))
        scale = [0.5, 1, 1.5, 2, 3, 4, 6, 8][i % 8]
        quality = 60 if i % 2 == 0 else 90
        path = os.path.join(out_dir, f"zint-plain-{i:02d}.jpg")
        jobs.append(("zint-plain-jpeg", ("zint", data, scale, quality, path), [data]))
    for i, (scale, length) in enumerate(((20, 52), (20, 60), (12, 70), (12, 80))):
        data = "".join(rng.choice(DATA_CHARS.replace(" ", "")) for _ in range(length))
        path = os.path.join(out_dir, f"tarvelon-big-{i}.png")
        jobs.append(("tarvelon-big", ("tarvelon", tarvelon, data, scale, path), [data]))
    # zint's drawing at its own default size, JPEG quality 60 (a generator of its own keeps the
    # pictures above as they were).
    plain = random.Random(3940)
    for i in range(8):
        data = random_data(plain, 16, DATA_CHARS.replace(" ", ""))
        path = os.path.join(out_dir, f"zint-default-{i:02d}.jpg")
        jobs.append(("zint-plain-jpeg", ("zint", data, None, 60, path), [data]))
    return jobs


def make_drawing(job):
    if job[0] == "zint":
        _, data, scale, quality, path = job
        raw = path + ".png"
        run(["zint", "-b", "8", "-d", data] + (["--scale", str(scale)] if scale else []) + ["-o", raw])
        run(["convert", raw, "-quality", str(quality), path])
        os.remove(raw)
        return path
    _, tarvelon, data, scale, path = job
    run([tarvelon, "draw", "--no-text", "--scale", str(scale), "-o", path, "--", data])
    return path


def scale_negative_jobs(rng, out_dir):
    """Regular textures at every size: stripes of every period from 2 to 64 pixels (some
    turned), halftone screens and woven cloth."""
    jobs = []
    for period in range(2, 65):
        dark = rng.randint(1, period - 1)
        turn = rng.choice([0, 0, 15, 90, 137])
        jobs.append(("neg-periods", ("stripes", period, dark, turn,
                                     os.path.join(out_dir, f"neg-periods-{period:02d}.png"))))
    screens = ["h4x4a", "h6x6a", "h8x8a", "h6x6o", "h8x8o", "o4x4", "o8x8", "c7x7w"]
    for i in range(16):
        jobs.append(("neg-halftone", ("halftone", rng.randrange(1 << 30), screens[i % len(screens)],
                                      1 + i % 4, os.path.join(out_dir, f"neg-halftone-{i:02d}.png"))))
    # Woven cloth, from a generator of its own so that the pictures above stay as they were.
    cloth = random.Random(4711)
    for i in range(16):
        finish = ["plain", "turned", "jpeg", "enlarged"][i % 4]
        ext = "jpg" if finish == "jpeg" else "png"
        jobs.append(("neg-fabric", ("fabric", cloth.randrange(1 << 30), finish, cloth.uniform(5, 85),
                                    os.path.join(out_dir, f"neg-fabric-{i:02d}.{ext}"))))
    return jobs


def fabric_pgm(seed, path):
    """Woven cloth: warp and weft threads of 2 to 8 pixels, in plain weave or a twill of two or
    three (diagonal ribs), each thread shaded across its width, with a little noise."""
    rng = random.Random(seed)
    w, h = rng.randint(320, 720), rng.randint(240, 540)
    t = rng.randint(2, 8)
    over = rng.choice([1, 1, 2, 3])
    warp, weft = rng.randint(60, 230), rng.randint(60, 230)
    px = bytearray(w * h)
    for y in range(h):
        j, v = y // t, (y % t + 0.5) / t
        for x in range(w):
            i, u = x // t, (x % t + 0.5) / t
            on_top = (i + j) % (2 * over) < over
            base, across = (warp, u) if on_top else (weft, v)
            level = base * (0.55 + 0.45 * math.sin(math.pi * across)) + rng.uniform(-8, 8)
            px[y * w + x] = max(0, min(255, int(level)))
    write_pgm(path, w, h, bytes(px))


def make_scale_negative(job):
    how = job[0]
    if how == "fabric":
        _, seed, finish, angle, path = job
        pgm = path + ".pgm"
        fabric_pgm(seed, pgm)
        extra = {"plain": [], "turned": ["-background", "white", "-rotate", f"{angle:.1f}"],
                 "jpeg": ["-quality", "60"], "enlarged": ["-filter", "Triangle", "-resize", "300%"]}[finish]
        run(["convert", pgm] + extra + (png_out(path) if path.endswith(".png") else [path]))
        os.remove(pgm)
        return path
    if how == "stripes":
        _, period, dark, turn, path = job
        w, h = max(400, 8 * period), max(240, 5 * period)
        row = bytes(0 if x % period < dark else 255 for x in range(w))
        pgm = path + ".pgm"
        write_pgm(pgm, w, h, row * h)
        extra = ["-background", "white", "-rotate", str(turn)] if turn else []
        run(["convert", pgm] + extra + png_out(path))
        os.remove(pgm)
        return path
    _, seed, screen, zoom, path = job
    run(["convert", "-seed", str(seed), "-size", f"{640 // zoom}x{480 // zoom}", "plasma:grey20-grey90",
         "-colorspace", "Gray", "-blur", "0x4", "-ordered-dither", screen, "-filter", "Point",
         "-resize", f"{zoom * 100}%"] + png_out(path))
    return path


def cut_jobs(rng, bases, out_dir):
    """Clean symbols cut by the picture's edge inside their bars: never a symbol."""
    jobs = []
    for i, b in enumerate(rng.sample([b for b in bases if b.module >= 2], 16)):
        x0, _, x1, _ = b.bars
        cut = int(x0 + rng.uniform(0.2, 0.8) * (x1 - x0))
        keep_left = i % 2 == 0
        path = os.path.join(out_dir, f"neg-cut-{i:02d}.png")
        jobs.append(("neg-cut", (b.path, cut, keep_left, b.size, path)))
    return jobs


def make_cut(job):
    src, cut, keep_left, size, path = job
    w, h = size
    geometry = f"{cut}x{h}+0+0" if keep_left else f"{w - cut}x{h}+{cut}+0"
    run(["convert", src, "-crop", geometry, "+repage"] + png_out(path))
    return path


# --- real photos -------------------------------------------------------------------------

def read_expected(real):
    rows = []
    with open(os.path.join(real, "expected.tsv"), encoding="utf-8") as f:
        header = f.readline().rstrip("\n").split("\t")
        for line in f:
            if not line.strip():
                continue
            cells = dict(zip(header, line.rstrip("\n").split("\t")))
            also = [t for t in cells.get("also_in_picture", "").split("|") if t]
            rows.append((cells["file"], cells["symbol_characters"], also))
    return rows


def photo_jobs(real, out_dir):
    jobs = []
    for name, text, also in read_expected(real):
        src = os.path.join(real, name)
        jobs.append(("photo", None, src, text, also))
        stem = os.path.splitext(name)[0]
        for angle in range(0, 360, 15):
            path = os.path.join(out_dir, f"{stem}-r{angle:03d}.png")
            jobs.append(("photo-rotated", (src, angle, path), path, text, also))
    return jobs


PDF_SCAN_DPI = 150
PDF_READ_DPIS = (150, 300, 600, 1200)


def write_photo_pdf(src, path, scan_dpi=PDF_SCAN_DPI):
    """A PDF of one page: the photo as an 8-bit grey image scanned at scan_dpi, so that a
    reader rendering the page at D dpi sees it at D / scan_dpi times its pixels."""
    size = subprocess.run(["identify", "-format", "%w %h", src], capture_output=True, check=True,
                          text=True, env=TOOL_ENV).stdout.split()
    w, h = int(size[0]), int(size[1])
    grey = subprocess.run(["convert", src, "-colorspace", "Gray", "-depth", "8", "gray:-"],
                          capture_output=True, check=True, env=TOOL_ENV).stdout
    data = zlib.compress(grey, 6)
    w_pt, h_pt = w * 72 / scan_dpi, h * 72 / scan_dpi
    content = b"q %.4f 0 0 %.4f 0 0 cm /Im0 Do Q" % (w_pt, h_pt)
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %.4f %.4f] /Resources << /XObject << /Im0 4 0 R >> >>"
        b" /Contents 5 0 R >>" % (w_pt, h_pt),
        b"<< /Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceGray"
        b" /BitsPerComponent 8 /Filter /FlateDecode /Length %d >>\nstream\n" % (w, h, len(data))
        + data + b"\nendstream",
        b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream",
    ]
    body = bytearray(b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")
    offsets = []
    for n, o in enumerate(objects, 1):
        offsets.append(len(body))
        body += b"%d 0 obj\n" % n + o + b"\nendobj\n"
    xref = len(body)
    body += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    body += b"".join(b"%010d 00000 n \n" % o for o in offsets)
    body += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    with open(path, "wb") as f:
        f.write(body)
    return path


def pdf_jobs(real, out_dir):
    """Each photo as a PDF page, one file for each resolution it is read at."""
    jobs = []
    for name, text, also in read_expected(real):
        stem = os.path.splitext(name)[0]
        for dpi in PDF_READ_DPIS:
            path = os.path.join(out_dir, f"{stem}-{dpi}dpi.pdf")
            jobs.append((f"photo-pdf-{dpi}", (os.path.join(real, name), path), path, text, also, f"--dpi {dpi}"))
    return jobs


def make_pdf(job):
    return write_photo_pdf(*job)


def rotate_photo(job):
    src, angle, path = job
    run(["convert", src, "-background", "white", "-rotate", str(angle)] + png_out(path))
    return path


# --- the whole corpus --------------------------------------------------------------------

def fingerprint(tarvelon, real):
    h = hashlib.sha256()
    with open(__file__, "rb") as f:
        h.update(f.read())
    for tool in (["zint", "--version"], ["barcode", "-h"], ["gs", "--version"], ["convert", "-version"]):
        proc = subprocess.run(tool, capture_output=True)
        h.update(proc.stdout.splitlines()[0] if proc.stdout else proc.stderr[:200])
    # Tarvelon's own drawings stand for its renderer: when they change, so does the corpus.
    for flags in ([], ["--no-print-optimize", "--no-text", "--check", "--scale", "3"]):
        proc = subprocess.run([tarvelon, "draw"] + flags + ["-o", "-", "A1-$%"], capture_output=True)
        h.update(proc.stdout)
    if real:
        for name in sorted(os.listdir(real)):
            with open(os.path.join(real, name), "rb") as f:
                h.update(name.encode() + hashlib.sha256(f.read()).digest())
    return h.hexdigest()


def build(opts, out):
    rng = random.Random(3939)
    bases = make_bases(opts.tarvelon, os.path.join(out, "base"), rng, opts.jobs)
    pictures = os.path.join(out, "pictures")
    os.makedirs(pictures)
    rows = []  # (kind, file, expected, allowed, options)
    with concurrent.futures.ThreadPoolExecutor(opts.jobs) as pool:
        work = []
        for kind, job in damaged_jobs(rng, bases, pictures):
            work.append((kind, pool.submit(apply_steps, job), job[0].texts, []))
        for kind, job in two_symbol_jobs(rng, bases, pictures):
            work.append((kind, pool.submit(make_two, job), job[0].texts + job[1].texts, []))
        for kind, job in negative_jobs(rng, pictures):
            work.append((kind, pool.submit(make_negative, job), [], []))
        scale_work = os.path.join(out, "scale-work")
        os.makedirs(scale_work)
        for kind, job, texts in closeup_jobs(rng, opts.tarvelon, scale_work, pictures):
            work.append((kind, pool.submit(make_closeup, job), texts, []))
        for kind, job, texts in tiny_jobs(rng, opts.tarvelon, scale_work, pictures):
            work.append((kind, pool.submit(make_tiny, job), texts, []))
        for kind, job, texts, also in enlarge_jobs(rng, bases, opts.real, pictures):
            work.append((kind, pool.submit(make_enlarged, job), texts, also))
        for kind, job, texts in drawing_jobs(rng, opts.tarvelon, pictures):
            work.append((kind, pool.submit(make_drawing, job), texts, []))
        for kind, job in scale_negative_jobs(rng, pictures):
            work.append((kind, pool.submit(make_scale_negative, job), [], []))
        for kind, job in cut_jobs(rng, bases, pictures):
            work.append((kind, pool.submit(make_cut, job), [], []))
        if opts.real:
            photos = os.path.join(out, "photos")
            os.makedirs(photos)
            for kind, job, path, text, also in photo_jobs(opts.real, photos):
                future = pool.submit(rotate_photo, job) if job else None
                work.append((kind, future or path, [text], also))
            for kind, job, path, text, also, options in pdf_jobs(opts.real, photos):
                work.append((kind, pool.submit(make_pdf, job), [text], also, options))
        for kind, future, expected, allowed, *options in work:
            path = future if isinstance(future, str) else future.result()
            rel = path if os.path.isabs(path) and not path.startswith(out + os.sep) else os.path.relpath(path, out)
            rows.append((kind, rel, expected, allowed, *options))
    shutil.rmtree(scale_work)
    with open(os.path.join(out, "manifest.tsv"), "w", encoding="utf-8", newline="\n") as f:
        f.write("kind\tfile\texpected\tallowed\n")
        for kind, rel, expected, allowed, *options in rows:
            f.write("\t".join([kind, rel, "|".join(expected), "|".join(allowed)] + options) + "\n")
    return len(rows)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tarvelon", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--real", help="folder of real photos with expected.tsv")
    parser.add_argument("--jobs", type=int, default=os.cpu_count())
    parser.add_argument("--force", action="store_true", help="regenerate even when up to date")
    opts = parser.parse_args()
    out = os.path.abspath(opts.out)
    if opts.real and not os.path.isfile(os.path.join(opts.real, "expected.tsv")):
        print(f"make_corpus: no real photos at {opts.real!r}; the corpus has none", file=sys.stderr)
        opts.real = None
    if opts.real:
        opts.real = os.path.abspath(opts.real)
    stamp = fingerprint(opts.tarvelon, opts.real)
    stamp_file = os.path.join(out, "stamp")
    if not opts.force and os.path.isfile(stamp_file):
        with open(stamp_file, encoding="utf-8") as f:
            if f.read().strip() == stamp:
                print(f"corpus up to date: {out}")
                return 0
    fresh = out + ".new"
    shutil.rmtree(fresh, ignore_errors=True)
    os.makedirs(fresh)
    try:
        # Paths inside the manifest are relative, so the finished folder can be moved.
        count = build(opts, fresh)
        with open(os.path.join(fresh, "stamp"), "w", encoding="utf-8") as f:
            f.write(stamp + "\n")
    except Exception:
        shutil.rmtree(fresh, ignore_errors=True)
        raise
    old = out + ".old"
    shutil.rmtree(old, ignore_errors=True)
    if os.path.exists(out):
        os.rename(out, old)
    os.rename(fresh, out)
    shutil.rmtree(old, ignore_errors=True)
    print(f"corpus of {count} pictures written to {out}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
