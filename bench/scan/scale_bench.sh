#!/usr/bin/env bash
# Whole-process timings of the scan reader at every scale beside ZXingReader (zbarimg too), on
# the same files in the same run:
#   closeup     a 4000 x 3000 close-up: narrow bars of 46 pixels, turned 3 degrees, the quiet
#               zones cut to two modules (PNG, and JPEG quality 80)
#   enlarged    photo-01 enlarged 6 times by Lanczos (3840 x 2880)
#   zint        zint's drawing as it comes (no quiet zone), scale 6, JPEG quality 60
#   blank       4000 x 3000 of grain with no symbol: costs no more than the close-up under the
#               same grain (grain.png), whose PNG takes as long to decode
#   stripes-P   4000 x 3000 of stripes of period P (2, 4, 8, 16, 32, 64), no symbol: set beside
#               the close-up, whose PNG is as plain
#   ramp        4000 x 3000 of a diagonal ramp of small steps, no symbol
#   halftone    4000 x 3000 of a grey ramp through an ordered 4 x 4 dither, no symbol
# Usage: bench/scan/scale_bench.sh [path/to/tarvelon [photo folder]]
#        (defaults: build/src/tarvelon, ../shared/samples/real beside the checkout)
# Needs hyperfine, zbar-tools, zxing-cpp-tools, zint and imagemagick (scripts/setup.sh).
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
[ -n "$photos" ] && [ -f "$photos/photo-01.png" ] || { echo "scale_bench: no sample photos; give their folder as the second argument" >&2; exit 2; }
photos=$(realpath "$photos")
need_tools scale_bench hyperfine zbarimg ZXingReader zint convert
enter_work_dir
export MAGICK_THREAD_LIMIT=1

"$tarvelon" draw --no-text --scale 16 -o drawn.png A1B
# 79 modules of bars made 3600 pixels long: narrow bars of about 46 pixels.
convert drawn.png -trim +repage -filter Point -resize 3600x -bordercolor white -border 92 \
    -background white -rotate 3 -gravity center -extent 4000x3000 -depth 8 closeup.png
convert closeup.png -quality 80 closeup.jpg
convert "$photos/photo-01.png" -filter Lanczos -resize 600% -depth 8 enlarged.png
zint -b 8 -d TARVELON-39 --scale 6 -o zint.png
convert zint.png -quality 60 zint.jpg
convert -seed 7 -size 4000x3000 xc:gray70 -attenuate 0.4 +noise Gaussian -colorspace Gray -depth 8 blank.png
convert -seed 7 closeup.png -attenuate 0.4 +noise Gaussian -colorspace Gray -depth 8 grain.png

stripes=()
for period in 2 4 8 16 32 64; do
    half=$((period / 2))
    convert -size "${half}x3000" xc:gray12 -size "${half}x3000" xc:gray86 +append -write mpr:tile +delete \
        -size 4000x3000 tile:mpr:tile -depth 8 "stripes-$period.png"
    stripes+=("stripes-$period.png")
done
/usr/bin/python3 - <<'PY'
# A diagonal ramp of small steps (200 + (x + y) mod 7), as an 8-bit PGM.
base = bytes(200 + i % 7 for i in range(4007))
with open("ramp.pgm", "wb") as f:
    f.write(b"P5 4000 3000 255\n")
    f.write(b"".join(base[y % 7:y % 7 + 4000] for y in range(3000)))
PY
convert ramp.pgm -depth 8 ramp.png
convert -size 3000x4000 gradient:white-black -rotate 90 -colorspace Gray -ordered-dither o4x4 \
    -depth 8 halftone.png

pictures=(closeup.png closeup.jpg grain.png enlarged.png zint.jpg blank.png "${stripes[@]}" ramp.png
          halftone.png)
echo "== what each reads =="
for p in "${pictures[@]}"; do
    printf '%-13s tarvelon: %-12s ZXingReader: %-12s zbarimg: %s\n' "$p" \
        "$("$tarvelon" read "$p" 2>/dev/null | tr '\n' ' ' || true)" \
        "$(ZXingReader -1 -format Code39 "$p" 2>/dev/null | sed -n 's/.* Code39 "\(.*\)"$/\1/p' | tr '\n' ' ' || true)" \
        "$(zbarimg -q --raw -Sdisable -Scode39.enable "$p" 2>/dev/null | tr '\n' ' ' || true)"
done

commands=()
for p in "${pictures[@]}"; do
    commands+=(-n "tarvelon $p" "$tarvelon read $p" -n "ZXingReader $p" "ZXingReader -format Code39 $p"
               -n "zbarimg $p" "zbarimg -q --raw -Sdisable -Scode39.enable $p")
done
# A picture that reads nothing gives a non-zero status; -i keeps timing it.
hyperfine -N -i --warmup 2 --runs "${RUNS:-10}" --export-json scale.json "${commands[@]}"

# Medians, and each peer over tarvelon (above 1: tarvelon ahead).
/usr/bin/python3 - scale.json "${pictures[@]}" <<'PY'
import json, sys
times = {r["command"]: r["median"] * 1000 for r in json.load(open(sys.argv[1]))["results"]}
for p in sys.argv[2:]:
    t = times[f"tarvelon {p}"]
    z, b = times[f"ZXingReader {p}"], times[f"zbarimg {p}"]
    print(f"{p:13s} tarvelon {t:7.1f} ms  ZXingReader {z:7.1f} ms ({z / t:.2f})  zbarimg {b:7.1f} ms ({b / t:.2f})")
print(f"blank.png / grain.png, tarvelon: {times['tarvelon blank.png'] / times['tarvelon grain.png']:.2f}")
for p in sys.argv[2:]:
    if p.startswith("stripes") or p in ("ramp.png", "halftone.png"):
        print(f"{p} / closeup.png, tarvelon: {times[f'tarvelon {p}'] / times['tarvelon closeup.png']:.2f}")
PY
