#!/usr/bin/env bash
# The command line's speed targets, each beside its peer in the same run (whole processes,
# hyperfine medians; the machine is shared, so the ratios are what count):
#   batch   10,000 symbols to PNG against zint --batch: processor time (user + system) per
#           symbol, on all cores and on one, and wall time against plain_writer, which
#           writes the same bytes from one thread (open, write, close, one syncfs);
#   threads a batch's processor time and wall time against its thread count (forced with
#           TARVELON_BATCH_THREADS on all cores) and against the cores it may use (taskset,
#           threads by the program's own rule), for 10,000 and 100,000 symbols with text and
#           without, beside zint and plain_writer; ROUNDS rounds (default 5) of one run of
#           each command, so that every command sees the machine's load of every round;
#           THREAD_SIZES and THREAD_COUNTS choose the rows (a round of 100,000 takes
#           minutes, most of it removing the files between runs); not run by default;
#   size    the bytes of those files against zint's, with and without text;
#   startup one small draw and one small read against zint and ZXingReader;
#   memory  peak resident memory of reading a large picture against ZXingReader;
#   text    the human-readable line at --scale 10 for 60 and 480 characters.
# Usage: bench/cli/speed_bench.sh [tarvelon [plain_writer]] [-- SECTION...]
# Needs hyperfine, zint, zxing-cpp-tools, imagemagick and python3 (scripts/setup.sh).
set -euo pipefail
. "$(dirname "$(realpath "$0")")/../bench_common.sh"
tarvelon=$(realpath "${1:-build/src/tarvelon}")
plain_writer=$(realpath "${2:-build/bench/cli/plain_writer}")
shift $(($# < 2 ? $# : 2))
[ "${1:-}" = "--" ] && shift
sections=${*:-batch size startup memory text}
need_tools speed_bench hyperfine zint ZXingReader convert python3
enter_work_dir
runs=${RUNS:-10}

# Medians and mean processor times of a hyperfine export, and each later command against
# the first: "ratio" is its median over the first's.
summary() {
    /usr/bin/python3 - "$@" <<'PY'
import json, sys
path, per = sys.argv[1], float(sys.argv[2]) if len(sys.argv) > 2 else 1
results = json.load(open(path))["results"]
first = results[0]
for r in results:
    cpu = (r["user"] + r["system"]) / per * 1e6
    print(f"  {r['command']:34s} median {r['median'] * 1000:9.1f} ms   cpu {cpu:8.1f} us/item"
          f"   median / {first['command']}: {r['median'] / first['median']:.2f}"
          f"   cpu / {first['command']}: {(r['user'] + r['system']) / (first['user'] + first['system']):.2f}")
PY
}

# Medians over rounds of hyperfine exports (one run of each command a round): wall time, and
# processor time per item, each against the first command's.
summary_rounds() {
    /usr/bin/python3 - "$@" <<'PY'
import json, statistics, sys
per, paths = float(sys.argv[1]), sys.argv[2:]
runs = {}
for path in paths:
    for r in json.load(open(path))["results"]:
        runs.setdefault(r["command"], []).append((r["median"], r["user"] + r["system"]))
first = None
for command, values in runs.items():
    wall = statistics.median(v[0] for v in values)
    cpu = statistics.median(v[1] for v in values)
    first = first or (command, wall, cpu)
    print(f"  {command:30s} wall {wall * 1000:8.0f} ms  cpu {cpu / per * 1e6:6.1f} us/item"
          f"  wall / {first[0]}: {wall / first[1]:.2f}  cpu / {first[0]}: {cpu / first[2]:.2f}")
PY
}

# 10,000 lines of 10 characters from the Code 39 alphabet, the same every run.
code39_lines 10000 >data.txt

# The files of one tarvelon batch packed for plain_writer: name length, size, name, bytes.
pack() {
    /usr/bin/python3 - "$1" "$2" <<'PY'
import os, struct, sys
src, out = sys.argv[1], open(sys.argv[2], "wb")
for name in sorted(os.listdir(src)):
    data = open(os.path.join(src, name), "rb").read()
    out.write(struct.pack("<II", len(name), len(data)) + name.encode() + data)
PY
}

for section in $sections; do
case $section in
batch)
    for text in "" --no-text; do
        zint_text=${text:+--notext}
        echo "== batch: 10,000 symbols to PNG ${text:-with text} =="
        rm -rf t && mkdir t && "$tarvelon" draw $text -o t --batch data.txt && pack t pack.bin
        hyperfine -N --warmup 2 --runs "$runs" --export-json batch.json \
            --prepare 'sh -c "rm -rf t z p && mkdir t z p"' \
            -n "tarvelon draw --batch" "$tarvelon draw $text -o t --batch data.txt" \
            -n "zint --batch" "zint --batch -b CODE39 $zint_text --filetype=PNG -o z/~~~~~.png -i data.txt" \
            -n "plain_writer" "$plain_writer pack.bin p" >/dev/null
        summary batch.json 10000
        hyperfine -N --warmup 1 --runs "$runs" --export-json batch1.json \
            --prepare 'sh -c "rm -rf t z && mkdir t z"' \
            -n "tarvelon, taskset -c 0" "taskset -c 0 $tarvelon draw $text -o t --batch data.txt" \
            -n "zint, taskset -c 0" "taskset -c 0 zint --batch -b CODE39 $zint_text --filetype=PNG -o z/~~~~~.png -i data.txt" >/dev/null
        summary batch1.json 10000
    done
    ;;
threads)
    rounds=${ROUNDS:-5}
    last=$(($(nproc) - 1))
    for count in ${THREAD_SIZES:-10000 100000}; do
        code39_lines "$count" >list.txt
        for text in "" --no-text; do
            zint_text=${text:+--notext}
            echo "== threads: $count symbols to PNG ${text:-with text}, $rounds rounds =="
            rm -rf t && mkdir t && "$tarvelon" draw $text -o t --batch list.txt && pack t pack.bin
            draw="draw $text -o t --batch list.txt"
            commands=(-n "zint --batch" "zint --batch -b CODE39 $zint_text --filetype=PNG -o z/~~~~~.png -i list.txt"
                -n "zint, taskset -c 0" "taskset -c 0 zint --batch -b CODE39 $zint_text --filetype=PNG -o z/~~~~~.png -i list.txt"
                -n "plain_writer" "$plain_writer pack.bin t"
                -n "tarvelon, all cores" "$tarvelon $draw")
            for cores in 0 0-1 0-3 0-5 0-7; do
                [ "${cores#*-}" -le "$last" ] || continue
                commands+=(-n "tarvelon, taskset -c $cores" "taskset -c $cores $tarvelon $draw")
            done
            for threads in ${THREAD_COUNTS:-1 2 4 6 8 12 16}; do
                commands+=(-n "$threads forced, all cores" "env TARVELON_BATCH_THREADS=$threads $tarvelon $draw")
            done
            for round in $(seq "$rounds"); do
                hyperfine -N --runs 1 --export-json "threads$round.json" \
                    --prepare 'sh -c "rm -rf t z && mkdir t z"' "${commands[@]}" >/dev/null
            done
            summary_rounds "$count" threads*.json
            rm -f threads*.json
        done
    done
    ;;
size)
    echo "== size: bytes per file, 10,000 symbols =="
    for text in "" --no-text; do
        zint_text=${text:+--notext}
        rm -rf t z && mkdir t z
        "$tarvelon" draw $text -o t --batch data.txt
        zint --batch -b CODE39 $zint_text --filetype=PNG -o 'z/~~~~~.png' -i data.txt >/dev/null
        ours=$(cat t/* | wc -c) theirs=$(cat z/* | wc -c)
        /usr/bin/python3 -c "print(f'  ${text:-with text}: tarvelon {$ours / 10000:.0f} B, zint {$theirs / 10000:.0f} B, tarvelon / zint {$ours / $theirs:.2f}')"
    done
    ;;
startup)
    echo "== start-up: one small symbol =="
    # The first draw with text (handed to tarvelon-cli) keeps the font's face for the scale in
    # the user's cache; every later one prints the line without Qt. The others are timed.
    "$tarvelon" draw -o small.png HELLO-1234
    # Bars alone (tarvelon's quick path, without Qt) against zint without its text.
    hyperfine -N --warmup 5 --runs "${RUNS_STARTUP:-100}" --export-json startup_bars.json \
        -n "zint --notext -o z.png HELLO-1234" "zint --notext -b CODE39 -o z.png -d HELLO-1234" \
        -n "tarvelon draw --no-text" "$tarvelon draw --no-text -o t.png HELLO-1234" >/dev/null
    summary startup_bars.json
    hyperfine -N --warmup 5 --runs "${RUNS_STARTUP:-100}" --export-json startup.json \
        -n "zint -o z.png HELLO-1234" "zint -b CODE39 -o z.png -d HELLO-1234" \
        -n "tarvelon draw" "$tarvelon draw -o t.png HELLO-1234" \
        -n "tarvelon draw --check" "$tarvelon draw --check -o t.png HELLO-1234" \
        -n "tarvelon-cli draw (on Qt)" "${tarvelon}-cli draw -o t.png HELLO-1234" \
        -n "tarvelon --version" "$tarvelon --version" >/dev/null
    summary startup.json
    hyperfine -N --warmup 5 --runs "${RUNS_STARTUP:-100}" --export-json startup_read.json \
        -n "ZXingReader small.png" "ZXingReader -format Code39 small.png" \
        -n "tarvelon read small.png" "$tarvelon read small.png" >/dev/null
    summary startup_read.json
    ;;
memory)
    echo "== memory: peak resident size of a read =="
    "$tarvelon" draw -o small.png HELLO-1234
    for side in 4096 8192; do
        # A white RGB page with the drawing near its middle (ImageMagick's own limits stop
        # short of 64 megapixels, so the page is written here).
        /usr/bin/python3 - small.png "page$side.png" "$side" <<'PY'
import struct, sys, zlib
def chunks(data):
    at = 8
    while at < len(data):
        n, kind = struct.unpack(">I4s", data[at:at + 8])
        yield kind, data[at + 8:at + 8 + n]
        at += 12 + n
data = open(sys.argv[1], "rb").read()
idat = b"".join(c for k, c in chunks(data) if k == b"IDAT")
w, h, depth, colour = struct.unpack(">IIBB", next(c for k, c in chunks(data) if k == b"IHDR")[:10])
assert (depth, colour) == (8, 0), "expects 8-bit grey"
raw, rows, prev = zlib.decompress(idat), [], bytes(w)
for y in range(h):
    f, r = raw[y * (w + 1)], bytearray(raw[y * (w + 1) + 1:(y + 1) * (w + 1)])
    assert f in (0, 2)
    if f == 2:
        r = bytearray((a + b) & 255 for a, b in zip(r, prev))
    rows.append(bytes(r)); prev = rows[-1]
side = int(sys.argv[3]); top = side // 2; left = 100
white = b"\0" + b"\xff" * (3 * side)
z = zlib.compressobj(1)
out = []
for y in range(side):
    if top <= y < top + h:
        grey = rows[y - top]
        line = bytearray(b"\xff" * (3 * side))
        line[3 * left:3 * (left + w)] = bytes(v for g in grey for v in (g, g, g))
        out.append(z.compress(b"\0" + bytes(line)))
    else:
        out.append(z.compress(white))
out.append(z.flush())
def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", side, side, 8, 2, 0, 0, 0))
open(sys.argv[2], "wb").write(png + chunk(b"IDAT", b"".join(out)) + chunk(b"IEND", b""))
PY
        for cmd in "ZXingReader -format Code39 page$side.png" "$tarvelon read page$side.png"; do
            /usr/bin/time -f "%M" -o rss.txt $cmd >/dev/null
            kb=$(tail -1 rss.txt)
            /usr/bin/python3 -c "print(f'  {\"${cmd##*/}\":44s} {$kb / 1024:7.0f} MB  {$kb * 1024 / ($side * $side):5.2f} bytes per pixel')"
        done
    done
    ;;
text)
    echo "== long text: the human-readable line at --scale 10 =="
    /usr/bin/python3 -c "print('A' * 60)" >d60.txt
    /usr/bin/python3 -c "print('A' * 480)" >d480.txt
    hyperfine -N --warmup 1 --runs "${RUNS_TEXT:-5}" --export-json text.json \
        -n "60 characters" "$tarvelon draw --scale 10 -o t60.png $(cat d60.txt)" \
        -n "480 characters" "$tarvelon draw --scale 10 -o t480.png $(cat d480.txt)" >/dev/null
    summary text.json
    ;;
esac
done
