#!/usr/bin/env bash
# Whole-process timings of the scan reader beside independent readers, on the same files in
# the same run:
#   1. the real sample photos, all in one call: `tarvelon read --all` against ZXingReader and
#      zbarimg (both held to Code 39);
#   2. pictures that must not be slow: one black column every 11 pixels and random noise, at
#      2000 x 2000 and 4000 x 4000 (SIZES="..." to choose), beside a photo scaled to that size.
# Usage: bench/scan/scan_bench.sh [path/to/tarvelon [photo folder]]
#        (defaults: build/src/tarvelon, ../shared/samples/real beside the checkout)
# Needs hyperfine, zbar-tools, zxing-cpp-tools and imagemagick (scripts/setup.sh installs them).
set -euo pipefail
. "$(dirname "$(realpath "$0")")/../bench_common.sh"
repo=$(cd "$(dirname "$0")/../.." && pwd)
tarvelon=$(realpath "${1:-$repo/build/src/tarvelon}")
photos=${2:-}
if [ -z "$photos" ]; then
    for d in "$repo/../shared/samples/real" "$repo/../../shared/samples/real"; do
        [ -f "$d/expected.tsv" ] && photos=$d && break
    done
fi
[ -n "$photos" ] && [ -f "$photos/expected.tsv" ] || { echo "scan_bench: no photo folder with expected.tsv; give it as the second argument" >&2; exit 2; }
photos=$(realpath "$photos")
need_tools scan_bench hyperfine zbarimg ZXingReader convert
enter_work_dir
export MAGICK_THREAD_LIMIT=1

files=$(tail -n +2 "$photos/expected.tsv" | cut -f1 | sed "s|^|$photos/|" | tr '\n' ' ')
echo "== the $(echo $files | wc -w) sample photos in one call =="
printf 'read by tarvelon: %s, ZXingReader: %s, zbarimg: %s\n' \
    "$("$tarvelon" read --all $files 2>/dev/null | wc -l)" \
    "$(ZXingReader -1 -format Code39 $files 2>/dev/null | grep -c Code39 || true)" \
    "$(zbarimg -q --raw -Sdisable -Scode39.enable $files 2>/dev/null | wc -l)"
# A picture that reads nothing gives a non-zero status in all three; -i keeps timing it.
hyperfine -N -i --warmup 3 --runs "${RUNS:-20}" --export-json photos.json \
    -n tarvelon "$tarvelon read --all $files" \
    -n ZXingReader "ZXingReader -format Code39 $files" \
    -n zbarimg "zbarimg -q --raw -Sdisable -Scode39.enable $files"

echo "== pictures that must not be slow =="
first=$(echo $files | cut -d' ' -f1)
sizes=(${SIZES:-2000 4000})
commands=()
for n in "${sizes[@]}"; do
    convert -size 11x1 xc:white -fill black -draw 'point 0,0' -write mpr:tile +delete \
        -size ${n}x$n tile:mpr:tile -depth 8 stripes$n.pgm
    convert -seed 11 -size ${n}x$n xc:gray50 +noise Random -colorspace Gray -depth 8 noise$n.pgm
    convert "$first" -colorspace Gray -resize "${n}x$n!" -depth 8 photo$n.pgm
    for kind in photo stripes noise; do
        commands+=(-n "$kind$n" "$tarvelon read --all $kind$n.pgm")
    done
done
hyperfine -N -i --warmup 1 --runs "${RUNS_BIG:-5}" --export-json big.json "${commands[@]}"

# Medians and ratios: a peer over tarvelon (above 1: tarvelon ahead); a stress picture over the
# photo of its size (about 1: no slower than a photo); 4000 over 2000 (4 is linear in pixels).
/usr/bin/python3 - photos.json big.json <<'PY'
import json, re, sys
photos = {r["command"]: r["median"] * 1000 for r in json.load(open(sys.argv[1]))["results"]}
big = {r["command"]: r["median"] * 1000 for r in json.load(open(sys.argv[2]))["results"]}
for name, ms in list(photos.items()) + list(big.items()):
    print(f"{name:14s} median {ms:8.1f} ms")
for peer in ("ZXingReader", "zbarimg"):
    print(f"  {peer} / tarvelon, sample photos: {photos[peer] / photos['tarvelon']:.2f}")
sizes = sorted({int(re.sub(r"\D", "", name)) for name in big})
for n in sizes:
    for kind in ("stripes", "noise"):
        print(f"  {kind}{n} / photo{n}: {big[f'{kind}{n}'] / big[f'photo{n}']:.2f}")
for small, large in zip(sizes, sizes[1:]):
    for kind in ("photo", "stripes", "noise"):
        print(f"  {kind}{large} / {kind}{small}: {big[f'{kind}{large}'] / big[f'{kind}{small}']:.2f}"
              f" (pixels: {(large / small) ** 2:.2f})")
PY
