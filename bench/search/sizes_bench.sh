#!/usr/bin/env bash
# Whole-process timings of `tarvelon read FILE` against `ZXingReader -format Code39 FILE` on
# white pages of 0.3, 1, 4, 16 and 64 megapixels (4:3) holding the drawing of TARVELON-39 at
# its ordinary scale, centred and near the top (8 rows down, centred across), as 8-bit grey
# PNGs (what a document scanner writes) and as 8-bit RGB PNGs (a photo's or screenshot's
# colour type). The pages are made once into the work directory; both programs must read the
# symbol on each before it is timed. Prints medians and ZXingReader / tarvelon per picture.
# Usage: bench/search/sizes_bench.sh [path/to/tarvelon [path/to/an/older/tarvelon]]
#   RUNS (default 20) runs up to 4 megapixels, RUNS_16 (10) at 16, RUNS_64 (5) at 64;
#   FORMATS (default "grey rgb") and SIZES (default "640x480 1152x864 2304x1728 4608x3456
#   9216x6912") choose the pictures.
# Needs hyperfine, zxing-cpp-tools and python3 (scripts/setup.sh installs them).
set -euo pipefail
here=$(dirname "$(realpath "$0")")
. "$here/../bench_common.sh"
tarvelon=$(realpath "${1:-build/src/tarvelon}")
older=${2:+$(realpath "$2")}
need_tools sizes_bench hyperfine ZXingReader python3
enter_work_dir

text=TARVELON-39
"$tarvelon" draw -o symbol.png "$text"
sizes=${SIZES:-640x480 1152x864 2304x1728 4608x3456 9216x6912}
formats=${FORMATS:-grey rgb}
for format in $formats; do
    for size in $sizes; do
        width=${size%x*} height=${size#*x}
        for place in centre top; do
            file="$format-$size-$place.png"
            /usr/bin/python3 "$here/make_page.py" symbol.png "$file" "$width" "$height" \
                "$([ $place = top ] && echo 8 || echo centre)" "$format"
            ours=$("$tarvelon" read "$file")
            theirs=$(ZXingReader -format Code39 "$file" | sed -n 's/^Text: *"\(.*\)"$/\1/p')
            if [ "$ours" != "$text" ] || [ "$theirs" != "$text" ]; then
                echo "sizes_bench: $file read as '$ours' by tarvelon, '$theirs' by ZXingReader" >&2
                exit 1
            fi
        done
    done
done

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
for format in $formats; do
    for size in $sizes; do
        width=${size%x*} height=${size#*x}
        pixels=$((width * height))
        runs=${RUNS:-20}
        [ "$pixels" -gt 8000000 ] && runs=${RUNS_16:-10}
        [ "$pixels" -gt 32000000 ] && runs=${RUNS_64:-5}
        commands=()
        for place in centre top; do
            file="$format-$size-$place.png"
            commands+=(-n "tarvelon $place" "$tarvelon read $file"
                       -n "ZXingReader $place" "ZXingReader -format Code39 $file")
            if [ -n "$older" ]; then commands+=(-n "older $place" "$older read $file"); fi
        done
        hyperfine -N --warmup 2 --runs "$runs" --export-json "$format-$size.json" \
            "${commands[@]}" >/dev/null
    done
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"

/usr/bin/python3 - "$formats" "$sizes" <<'PY'
import json, sys
formats, sizes = sys.argv[1].split(), sys.argv[2].split()
print(f"{'picture':24s} {'place':7s} {'tarvelon':>10s} {'ZXingReader':>12s} {'ZX / tarvelon':>14s}"
      f" {'older / tarvelon':>17s}")
for fmt in formats:
    for size in sizes:
        w, h = map(int, size.split("x"))
        results = {r["command"]: r["median"] * 1000
                   for r in json.load(open(f"{fmt}-{size}.json"))["results"]}
        for place in ("centre", "top"):
            ours, peer = results[f"tarvelon {place}"], results[f"ZXingReader {place}"]
            older = results.get(f"older {place}")
            older_ratio = f"{older / ours:17.2f}" if older else ""
            label = f"{fmt} {size} ({w * h / 1e6:.1f} MP)"
            print(f"{label:24s} {place:7s} {ours:8.1f} ms {peer:9.1f} ms {peer / ours:14.2f}{older_ratio}")
PY
