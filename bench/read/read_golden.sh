#!/usr/bin/env bash
# Whether a change to the readers keeps every result: dumps every field of every read
# (read_dump: texts, corners and angles to the last bit, lines agreed, check states, error
# kinds and texts) of a fixed set of pictures, and compares it with a dump kept from before.
#   bench/read/read_golden.sh make DIR        the pictures, once: the scan corpus (ctest -L
#                                             scan makes it in build/), the sample photos,
#                                             PNG and JPEG drawings and generated pictures
#   bench/read/read_golden.sh dump DIR OUT    the dump of the build in build/ into OUT
#   bench/read/read_golden.sh check DIR BASE  the dump now against the one kept in BASE
# BUILD (default build) names the build tree; THREADS (default 6) the files read at once.
set -euo pipefail
. "$(dirname "$(realpath "$0")")/../bench_common.sh"
here=$(dirname "$(realpath "$0")")
root=$(realpath "$here/../..")
build=$(realpath "${BUILD:-$root/build}")
verb=${1:?make, dump or check}
dir=$(realpath -m "${2:?folder of pictures}")

case $verb in
make)
    need_tools read_golden.sh convert
    mkdir -p "$dir/png" "$dir/jpeg" "$dir/generated"
    code39_lines 400 >"$dir/lines.txt"
    "$build/src/tarvelon" draw -o "$dir/png" --batch "$dir/lines.txt" --replace >/dev/null
    for f in "$dir"/png/*.png; do b=$(basename "$f" .png); echo "$f $dir/jpeg/$b.jpg"; done |
        xargs -P 6 -n 2 sh -c 'convert "$0" -quality 90 "$1"'
    # The pictures of bench/python/readers.py, as grey PNGs (the same levels as its arrays).
    PYTHONPATH=$build/python:$root/bench/python /usr/bin/python3 - "$dir/generated" <<'PY'
import sys
from PIL import Image
import readers
for k, (grey, _) in enumerate(readers.generated(1000)):
    Image.fromarray(grey).save(f"{sys.argv[1]}/g{k:04}.png")
PY
    ;;
dump)
    out=${3:?dump file}
    corpus=$build/tests/scan/corpus
    [ -f "$corpus/manifest.tsv" ] || { echo "read_golden.sh: no scan corpus; run ctest -L scan" >&2; exit 2; }
    {
        tail -n +2 "$corpus/manifest.tsv" | cut -f2 | sed "s|^\([^/]\)|$corpus/\1|"
        ls /work/shared/samples/real/*.{png,jpg} /work/shared/samples/code32/*.jpg 2>/dev/null || true
        ls "$dir"/png/*.png "$dir"/jpeg/*.jpg "$dir"/generated/*.png
    } >"$dir/paths.txt"
    "$build/bench/read/read_dump" "$dir/paths.txt" "${THREADS:-6}" >"$out"
    echo "$(grep -c '^[^ ]' "$out") files, $(grep -c '^  raw=' "$out") symbols in $out"
    ;;
check)
    base=${3:?dump kept from before}
    now=$(mktemp)
    trap 'rm -f "$now"' EXIT
    "$0" dump "$dir" "$now" >/dev/null
    if cmp -s "$base" "$now"; then
        echo "same results: $(grep -c '^[^ ]' "$now") files"
    else
        diff "$base" "$now" | head -40
        echo "results differ" >&2
        exit 1
    fi
    ;;
*)
    echo "read_golden.sh: make, dump or check" >&2
    exit 2
    ;;
esac
