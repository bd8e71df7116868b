#!/usr/bin/env bash
# Whole-process timings of the command line beside independent tools, on the same input in
# the same run:
#   1. batch drawing of 10,000 symbols of 10 characters to PNG, against zint's batch mode;
#   2. reading a 24-bit BMP (the drawing itself, and the drawing on a 1600 x 1200 page),
#      against zbarimg.
# Usage: bench/cli/cli_bench.sh [path/to/tarvelon]   (default: build/src/tarvelon)
# Needs hyperfine, zint, zbar-tools and imagemagick (scripts/setup.sh installs them).
set -euo pipefail
. "$(dirname "$(realpath "$0")")/../bench_common.sh"
tarvelon=$(realpath "${1:-build/src/tarvelon}")
need_tools cli_bench hyperfine zint zbarimg convert
enter_work_dir

# 10,000 lines of 10 characters from the Code 39 alphabet, the same every run.
code39_lines 10000 >data.txt
mkdir t z

echo "== batch: 10,000 symbols to PNG =="
hyperfine -N --warmup 2 --runs "${RUNS:-10}" --export-json batch.json \
    --prepare 'sh -c "rm -rf t z && mkdir t z"' \
    -n tarvelon "$tarvelon draw -o t --batch data.txt" \
    -n zint "zint --batch -b CODE39 --filetype=PNG -o z/~~~~~.png -i data.txt"
rm -rf t z && mkdir t z
"$tarvelon" draw -o t --batch data.txt
zint --batch -b CODE39 --filetype=PNG -o 'z/~~~~~.png' -i data.txt
echo "files written: tarvelon $(ls t | wc -l), zint $(ls z | wc -l)"

echo "== read: 24-bit BMP =="
"$tarvelon" draw --scale 3 -o symbol.bmp TARVELON-39
convert -size 1600x1200 xc:white symbol.bmp -geometry +500+540 -composite -type TrueColor BMP3:page.bmp
for f in symbol.bmp page.bmp; do
    printf '%s: %s / %s\n' "$f" "$("$tarvelon" read "$f")" "$(zbarimg -q --raw "$f" 2>/dev/null)"
done
hyperfine -N --warmup 5 --runs "${RUNS_READ:-100}" --export-json read.json \
    -n "tarvelon symbol.bmp" "$tarvelon read symbol.bmp" \
    -n "zbarimg symbol.bmp" "zbarimg -q --raw symbol.bmp" \
    -n "tarvelon page.bmp" "$tarvelon read page.bmp" \
    -n "zbarimg page.bmp" "zbarimg -q --raw page.bmp"
# Medians, and each peer's median over tarvelon's on the same input (above 1: tarvelon ahead).
/usr/bin/python3 - batch.json read.json <<'PY'
import json, sys
for path in sys.argv[1:]:
    results = {r["command"]: r["median"] * 1000 for r in json.load(open(path))["results"]}
    for name, ms in results.items():
        print(f"{name:24s} median {ms:8.1f} ms")
    names = list(results)
    for ours, peer in zip(names[0::2], names[1::2]):
        print(f"  {peer} / {ours}: {results[peer] / results[ours]:.2f}")
PY
