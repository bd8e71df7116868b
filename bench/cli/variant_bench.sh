#!/usr/bin/env bash
# What reading the variants costs: `tarvelon read --json --variant auto` against plain
# `tarvelon read --json` on the scan corpus, all its pictures in one call, in the same run.
# tarvelon reads plain PNG and JPEG files itself and hands --variant on to tarvelon-cli, so
# the same pair through tarvelon-cli shows the interpretation alone.
# Usage: bench/cli/variant_bench.sh [path/to/tarvelon [corpus pictures folder]]
#        (defaults: build/src/tarvelon, build/tests/scan/corpus/pictures, which ctest makes)
set -euo pipefail
. "$(dirname "$(realpath "$0")")/../bench_common.sh"
repo=$(cd "$(dirname "$0")/../.." && pwd)
tarvelon=$(realpath "${1:-$repo/build/src/tarvelon}")
pictures=$(realpath "${2:-$repo/build/tests/scan/corpus/pictures}")
[ -d "$pictures" ] || { echo "variant_bench: no corpus at $pictures; run ctest -R scan first" >&2; exit 2; }
need_tools variant_bench hyperfine
enter_work_dir
cli=$(dirname "$tarvelon")/tarvelon-cli
ls "$pictures"/* > files.txt
echo "== $(wc -l < files.txt) corpus pictures in one call =="
# Pictures that read nothing give a non-zero status; -i keeps timing them.
hyperfine -N -i --warmup 1 --runs "${RUNS:-10}" --export-json variant.json \
    -n plain "sh -c '\"$tarvelon\" read --json \$(cat files.txt) >/dev/null 2>&1'" \
    -n auto "sh -c '\"$tarvelon\" read --json --variant auto \$(cat files.txt) >/dev/null 2>&1'" \
    -n cli-plain "sh -c '\"$cli\" read --json \$(cat files.txt) >/dev/null 2>&1'" \
    -n cli-auto "sh -c '\"$cli\" read --json --variant auto \$(cat files.txt) >/dev/null 2>&1'"
/usr/bin/python3 - variant.json <<'PY'
import json, sys
r = {x["command"]: x["median"] for x in json.load(open(sys.argv[1]))["results"]}
for a, b in (("auto", "plain"), ("cli-auto", "cli-plain")):
    print(f"median {b} {r[b] * 1000:.0f} ms, {a} {r[a] * 1000:.0f} ms, {a} / {b} {r[a] / r[b]:.3f}")
PY
