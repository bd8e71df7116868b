#!/usr/bin/env bash
# Print geometry beside zint, whole processes on the same input in the same run:
#   1. 10,000 labels of 10 characters at 10 mil (0.254 mm) and 300 dpi as PNG files,
#      `tarvelon draw --batch` against `zint --batch` at the same X-dimension (3 pixels);
#   2. the same 10,000 labels on A4 sheets (3 x 8) as one PDF, against zint writing them as
#      10,000 EPS files and as 10,000 SVG files (it has no PDF or sheets);
#      (zint draws 2 x scale units per module: 0.36 gives 0.72 pt, 10 mil);
# then the peak memory of the sheet for 1,000 and for 10,000 labels (pages are streamed, so
# the two should be close).
# Usage: bench/print/print_bench.sh [path/to/tarvelon]   (default: build/src/tarvelon)
set -euo pipefail
. "$(dirname "$(realpath "$0")")/../bench_common.sh"
tarvelon=$(realpath "${1:-build/src/tarvelon}")
need_tools print_bench hyperfine zint python3
enter_work_dir

code39_lines 10000 >data.txt
head -n 1000 data.txt >data1000.txt
# zint's raster X-dimension is twice its scale in pixels: 1.5 gives 3 pixels, 10 mil at 300 dpi.
zint_png="zint --batch -b CODE39 --scale 1.5 -w 10 --filetype=PNG -o z/~~~~~.png -i data.txt"

echo "== 10,000 print PNGs, 10 mil at 300 dpi =="
hyperfine -N --warmup 1 --runs "${RUNS:-7}" --export-json png.json \
    --prepare 'sh -c "rm -rf t z && mkdir t z"' \
    -n tarvelon "$tarvelon draw --module 10mil --dpi 300 -o t --batch data.txt" \
    -n zint "$zint_png"

echo "== 10,000 labels: one PDF of A4 sheets, against zint's EPS and SVG files =="
hyperfine -N --warmup 1 --runs "${RUNS:-7}" --export-json sheet.json \
    --prepare 'sh -c "rm -rf z sheet.pdf && mkdir z"' \
    -n "tarvelon sheet PDF" "$tarvelon draw --module 10mil --batch data.txt --sheet A4 --grid 3x8 -o sheet.pdf" \
    -n "zint EPS" "zint --batch -b CODE39 --scale 0.36 -w 10 --filetype=EPS -o z/~~~~~.eps -i data.txt" \
    -n "zint SVG" "zint --batch -b CODE39 --scale 0.36 -w 10 --filetype=SVG -o z/~~~~~.svg -i data.txt"

"$tarvelon" draw --module 10mil --batch data.txt --sheet A4 --grid 3x8 -o sheet.pdf
echo "sheet: $(grep -a -c '/Type /Page$' sheet.pdf) pages, $(du -k sheet.pdf | cut -f1) kB"
/usr/bin/python3 - "$tarvelon" <<'PY'
import resource, subprocess, sys
for lines in ("data1000.txt", "data.txt"):
    before = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
    subprocess.run([sys.argv[1], "draw", "--module", "10mil", "--batch", lines, "--sheet", "A4",
                    "--grid", "3x8", "-o", "mem.pdf"], check=True)
    peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
    print(f"peak memory of the sheet from {lines}: {max(peak, before) / 1024:.1f} MB")
PY
/usr/bin/python3 - png.json sheet.json <<'PY'
import json, sys
for path in sys.argv[1:]:
    results = {r["command"]: r["median"] * 1000 for r in json.load(open(path))["results"]}
    names = list(results)
    for name, ms in results.items():
        print(f"{name:20s} median {ms:8.1f} ms")
    for peer in names[1:]:
        print(f"  {peer} / {names[0]}: {results[peer] / results[names[0]]:.2f}")
PY
