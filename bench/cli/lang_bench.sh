#!/usr/bin/env bash
# What the message catalogue costs the quick paths, whole process, in one run: one read of a
# PNG (a symbol, and a blank picture whose failure message is looked up) under the C locale
# and under an English one, beside ZXingReader on the same files, and one draw of bars into
# a PNG beside zint. With a second program (a build from before the catalogue) it is timed
# too, on the same files.
# Usage: bench/cli/lang_bench.sh [path/to/tarvelon [path/to/earlier/tarvelon]]
# Needs hyperfine, zint, zxing-cpp-tools and imagemagick (scripts/setup.sh installs them).
set -euo pipefail
. "$(dirname "$(realpath "$0")")/../bench_common.sh"
tarvelon=$(realpath "${1:-build/src/tarvelon}")
earlier=${2:+$(realpath "$2")}
need_tools lang_bench hyperfine zint ZXingReader convert
enter_work_dir

"$tarvelon" draw -o label.png TARVELON-39
convert -size 400x120 xc:white blank.png
runs=${RUNS:-50}
read_cmds=(-n "tarvelon C" "env LANG=C $tarvelon read label.png"
           -n "tarvelon en" "env LANG=en_US.UTF-8 $tarvelon read label.png"
           -n "tarvelon blank C" "env LANG=C $tarvelon read blank.png"
           -n "tarvelon blank en" "env LANG=en_US.UTF-8 $tarvelon read blank.png"
           -n "ZXingReader" "ZXingReader -format Code39 label.png")
draw_cmds=(-n "tarvelon draw C" "env LANG=C $tarvelon draw --no-text -o t.png TARVELON-39"
           -n "tarvelon draw en" "env LANG=en_US.UTF-8 $tarvelon draw --no-text -o t.png TARVELON-39"
           -n "zint" "zint -b CODE39 --notext --filetype=PNG -o z.png -d TARVELON-39")
if [ -n "$earlier" ]; then
    read_cmds+=(-n "earlier C" "env LANG=C $earlier read label.png"
                -n "earlier blank C" "env LANG=C $earlier read blank.png")
    draw_cmds+=(-n "earlier draw C" "env LANG=C $earlier draw --no-text -o e.png TARVELON-39")
fi
# Errors of a blank read are expected (exit 1).
hyperfine -N -i --warmup 5 --runs "$runs" --export-json read.json "${read_cmds[@]}"
hyperfine -N --warmup 5 --runs "$runs" --export-json draw.json "${draw_cmds[@]}"
/usr/bin/python3 - read.json draw.json <<'PY'
import json, sys
for path, peer in zip(sys.argv[1:], ("ZXingReader", "zint")):
    results = {r["command"]: r["median"] * 1000 for r in json.load(open(path))["results"]}
    for name, ms in results.items():
        print(f"{name:20s} median {ms:7.2f} ms   / {peer}: {ms / results[peer]:.2f}")
PY
