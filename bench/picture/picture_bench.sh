#!/usr/bin/env bash
# Picture decoding and start-up, each beside its peer in one hyperfine run (whole processes,
# medians; the machine is shared, so the ratios are what count):
#   startup  reading one small PNG: ZXingReader, lean_start (a program that links only the
#            picture decoder's libraries) and tarvelon read;
#   decode   the real photos and one large PNG decoded on one core through the picture
#            decoder (libpng, libjpeg-turbo) and through Qt's image readers.
# Usage: bench/picture/picture_bench.sh [tarvelon [decode_bench [lean_start [PHOTOS]]]] [-- SECTION...]
set -euo pipefail
. "$(dirname "$(realpath "$0")")/../bench_common.sh"
paths=()
while (($#)) && [ "$1" != "--" ]; do paths+=("$1"); shift; done
[ "${1:-}" = "--" ] && shift
tarvelon=$(realpath "${paths[0]:-build/src/tarvelon}")
decode_bench=$(realpath "${paths[1]:-build/bench/picture/decode_bench}")
lean_start=$(realpath "${paths[2]:-build/bench/picture/lean_start}")
# The photos beside the checkout, or beside the folder of worktrees, as CMake looks for them.
repo=$(dirname "$(realpath "$0")")/../..
default_photos=$repo/../shared/samples/real
[ -d "$default_photos" ] || default_photos=$repo/../../shared/samples/real
photos=$(realpath "${paths[3]:-$default_photos}")
sections=${*:-startup decode}
need_tools picture_bench hyperfine ZXingReader convert python3 taskset
enter_work_dir

summary() {
    /usr/bin/python3 - "$1" <<'PY'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
first = results[0]
for r in results:
    print(f"  {r['command'][:60]:60s} median {r['median'] * 1000:9.2f} ms"
          f"   / first: {r['median'] / first['median']:.2f}")
PY
}

for section in $sections; do
case $section in
startup)
    echo "== start-up: one small PNG =="
    "$tarvelon" draw -o small.png HELLO-1234
    hyperfine -N --warmup 10 --runs "${RUNS_STARTUP:-200}" --export-json startup.json \
        "ZXingReader -format Code39 small.png" "$lean_start small.png" \
        "$tarvelon read small.png" >/dev/null
    summary startup.json
    ;;
decode)
    echo "== decode on one core: the photos 20 times, a 16-megapixel PNG once =="
    jpegs=$(ls "$photos"/*.jpg) pngs=$(ls "$photos"/*.png)
    convert "$(echo "$pngs" | head -1)" -resize '4096x4096!' large.png
    for set in jpegs pngs large; do
        case $set in
            jpegs) files=$jpegs repeat=20 ;;
            pngs) files=$pngs repeat=20 ;;
            large) files=large.png repeat=1 ;;
        esac
        files=$(echo $files)
        hyperfine -N --warmup 1 --runs "${RUNS:-10}" --export-json "$set.json" \
            -n "$set, Qt" "taskset -c 0 $decode_bench qt $repeat $files" \
            -n "$set, libraries" "taskset -c 0 $decode_bench lib $repeat $files" >/dev/null
        summary "$set.json"
    done
    ;;
esac
done
