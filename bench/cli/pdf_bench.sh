#!/usr/bin/env bash
# Whole-process timing of reading a 20-page PDF scan (300 dpi, letter, one symbol a page)
# against what a user does today with the peers: pdftoppm renders each page at 300 dpi and
# zbarimg reads it (Debian's ImageMagick policy keeps zbarimg from opening a PDF itself).
# Both spread the pages over every core; then both again held to one core.
# Usage: bench/cli/pdf_bench.sh [path/to/tarvelon]   (default: build/src/tarvelon)
# Needs hyperfine, poppler-utils, zbar-tools and python3 (scripts/setup.sh installs them).
set -euo pipefail
. "$(dirname "$(realpath "$0")")/../bench_common.sh"
tarvelon=$(realpath "${1:-build/src/tarvelon}")
here=$(dirname "$(realpath "$0")")
need_tools pdf_bench hyperfine pdftoppm pdfinfo zbarimg python3 taskset
enter_work_dir

pages=20
symbols=()
for i in $(seq 1 "$pages"); do
    # 4 pixels a module at 300 dpi: a module of 0.34 mm, as office labels print.
    "$tarvelon" draw --no-print-optimize --scale 4 -o "s$i.bmp" "SCAN-$i-$((i * 7919 % 10000))"
    symbols+=("s$i.bmp")
done
/usr/bin/python3 "$here/make_scan_pdf.py" scan.pdf "$pages" "${symbols[@]}"

# The peers' way, page by page on every core: render, then read.
cat >peer.sh <<'SH'
#!/usr/bin/env bash
set -euo pipefail
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
pages=$(pdfinfo "$1" | awk '/^Pages:/ { print $2 }')
seq 1 "$pages" | xargs -P "$(nproc)" -I{} sh -c \
    'pdftoppm -r 300 -gray -f {} -l {} "$0" "$1/p{}" && zbarimg -q --raw "$1"/p{}-*.pgm 2>/dev/null' \
    "$1" "$out"
SH
chmod +x peer.sh

echo "pages read: tarvelon $("$tarvelon" read scan.pdf 2>/dev/null | wc -l) of $pages," \
     "pdftoppm + zbarimg $(./peer.sh scan.pdf | wc -l) of $pages"
hyperfine -N --warmup 1 --runs "${RUNS:-10}" --export-json all.json \
    -n "tarvelon read scan.pdf" "$tarvelon read scan.pdf" \
    -n "pdftoppm + zbarimg" "./peer.sh scan.pdf"
hyperfine -N --warmup 1 --runs "${RUNS_ONE:-5}" --export-json one.json \
    -n "tarvelon, one core" "taskset -c 0 $tarvelon read scan.pdf" \
    -n "pdftoppm + zbarimg, one core" "taskset -c 0 ./peer.sh scan.pdf"
# Medians, and the peers' median over tarvelon's (above 1: tarvelon ahead).
/usr/bin/python3 - all.json one.json <<'PY'
import json, sys
for path in sys.argv[1:]:
    results = {r["command"]: r["median"] * 1000 for r in json.load(open(path))["results"]}
    for name, ms in results.items():
        print(f"{name:32s} median {ms:8.1f} ms")
    ours, peer = list(results)
    print(f"  peer / tarvelon: {results[peer] / results[ours]:.2f}")
PY
