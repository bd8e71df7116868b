#!/usr/bin/env bash
# `tarvelon read` of each format it decodes without Qt against ZXingReader on the same file,
# in one hyperfine run per format (whole processes, medians; the machine is shared, so the
# ratios are what count), with the full command line on Qt (tarvelon-cli) beside them for
# what a read cost when every format but PNG and JPEG started Qt:
#   single  one drawing of a symbol as BMP, TIFF, GIF and WebP (and PNG for reference);
#           ZXingReader (stb_image underneath) reads no TIFF and no WebP: for those it reads
#           the same pixels as PNG;
#   many    90 clean BMP drawings in one call, against ZXingReader given the same 90 files.
# On a shared machine the load moves between one command's runs and the next's: ROUNDS
# (default 3) hyperfine runs of each comparison, one after the other, each line printed
# with its round, and the median of the rounds' ratios at the end of each.
# Usage: [ROUNDS=N] bench/picture/formats_bench.sh [tarvelon [tarvelon-cli]] [-- SECTION...]
set -euo pipefail
. "$(dirname "$(realpath "$0")")/../bench_common.sh"
paths=()
while (($#)) && [ "$1" != "--" ]; do paths+=("$1"); shift; done
[ "${1:-}" = "--" ] && shift
tarvelon=$(realpath "${paths[0]:-build/src/tarvelon}")
full=$(realpath "${paths[1]:-$(dirname "$tarvelon")/tarvelon-cli}")
sections=${*:-single many}
need_tools formats_bench hyperfine ZXingReader convert python3
enter_work_dir
export QT_QPA_PLATFORM=offscreen

rounds=${ROUNDS:-3}

# summary JSON...: each round's medians and ratios to ZXingReader (the first command), then
# the median of each command's ratios over the rounds.
summary() {
    /usr/bin/python3 - "$@" <<'PY'
import json, statistics, sys
ratios = {}
for round_, path in enumerate(sys.argv[1:], 1):
    results = json.load(open(path))["results"]
    peer = results[0]
    for r in results:
        ratio = r["median"] / peer["median"]
        ratios.setdefault(r["command"], []).append(ratio)
        print(f"  round {round_}: {r['command'][:62]:62s} median {r['median'] * 1000:8.2f} ms"
              f"   / ZXingReader: {ratio:.2f}")
for command, values in ratios.items():
    print(f"  median of {len(values)} rounds: {command[:55]:55s} / ZXingReader: "
          f"{statistics.median(values):.2f}")
PY
}

"$tarvelon" draw -o label.png CODE-39-BENCH
for section in $sections; do
case $section in
single)
    "$tarvelon" draw -o label.bmp CODE-39-BENCH
    convert label.png -compress LZW label.tif
    convert label.png label.gif
    convert label.png -define webp:lossless=true label.webp
    for f in label.png label.bmp label.tif label.gif label.webp; do
        echo "== one file: $f =="
        peer=$f
        case $f in *.tif | *.webp) peer=label.png ;; esac
        for round in $(seq "$rounds"); do
            hyperfine -N -w 5 -r 40 --export-json "$f.$round.json" \
                "ZXingReader -format Code39 $peer" "$tarvelon read $f" "$full read $f" >/dev/null
        done
        summary $(seq -f "$f.%g.json" "$rounds")
    done
    ;;
many)
    mkdir -p many
    code39_lines 90 | "$tarvelon" draw --format bmp -o many --batch - >/dev/null
    files=(many/*.bmp)
    echo "== ${#files[@]} BMP drawings in one call =="
    for round in $(seq "$rounds"); do
        hyperfine -N -w 2 -r 15 --export-json "many.$round.json" \
            "ZXingReader -format Code39 ${files[*]}" "$tarvelon read ${files[*]}" \
            "$full read ${files[*]}" >/dev/null
    done
    summary $(seq -f "many.%g.json" "$rounds")
    ;;
*)
    echo "formats_bench: unknown section $section" >&2
    exit 2
    ;;
esac
done
