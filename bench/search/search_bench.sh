#!/usr/bin/env bash
# Whole-process timings of `tarvelon read` without a start point on pictures with a black
# column every 11 pixels (every column a start for the search), 2000 x 2000 and 4000 x 4000,
# beside ZXingReader on the same files in the same run.
# Usage: bench/search/search_bench.sh [path/to/tarvelon [path/to/an/older/tarvelon]]
# Needs hyperfine, zxing-cpp-tools and imagemagick (scripts/setup.sh installs them).
set -euo pipefail
. "$(dirname "$(realpath "$0")")/../bench_common.sh"
tarvelon=$(realpath "${1:-build/src/tarvelon}")
older=${2:+$(realpath "$2")}
need_tools search_bench hyperfine ZXingReader convert
enter_work_dir

convert -size 11x1 xc:white -fill black -draw 'point 0,0' column.png
commands=()
for side in 2000 4000; do
    convert -size ${side}x${side} tile:column.png -type Grayscale "stripes$side.png"
    commands+=(-n "tarvelon $side" "$tarvelon read stripes$side.png"
               -n "ZXingReader $side" "ZXingReader -format Code39 stripes$side.png")
    if [ -n "$older" ]; then commands+=(-n "older $side" "$older read stripes$side.png"); fi
done
# Nothing is found: both exit non-zero by design.
hyperfine -N -i --warmup 1 --runs "${RUNS:-10}" --export-json stripes.json "${commands[@]}"
/usr/bin/python3 - stripes.json <<'PY'
import json, sys
results = {r["command"]: r["median"] * 1000 for r in json.load(open(sys.argv[1]))["results"]}
for name, ms in results.items():
    print(f"{name:20s} median {ms:9.1f} ms")
for side in ("2000", "4000"):
    ours, peer = results[f"tarvelon {side}"], results[f"ZXingReader {side}"]
    print(f"  {side}: ZXingReader / tarvelon {peer / ours:.2f}")
    if f"older {side}" in results:
        print(f"  {side}: older / tarvelon {results[f'older {side}'] / ours:.1f}")
PY
