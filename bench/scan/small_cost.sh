#!/usr/bin/env bash
# The work of one stage of small_bench counted rather than timed, for builds compared on a
# shared machine whose timings move by a third: instructions and mispredicted branches as
# valgrind's cachegrind simulates them, less those of loading the pictures alone.
#   bench/scan/small_cost.sh FOLDER STAGE SMALL_BENCH...
# STAGE is decode, exact, exact-rgb, scan or read; each SMALL_BENCH (say, of the build before
# a change and of the one after) is run on the same pictures. The cycle estimate counts an
# instruction as 0.35 cycles and a mispredicted branch as 15.
set -euo pipefail
. "$(dirname "$(realpath "$0")")/../bench_common.sh"
need_tools small_cost.sh valgrind
folder=$(realpath "$1") stage=$2
shift 2
benches=()
for bench in "$@"; do benches+=("$(realpath "$bench")"); done
enter_work_dir
counts() {
    valgrind --tool=cachegrind --cache-sim=no --branch-sim=yes --cachegrind-out-file=out \
        "$@" >/dev/null 2>&1
    # events: Ir Bc Bcm Bi Bim
    awk '/^summary:/ { print $2, $4 + $6 }' out
}
for bench in "${benches[@]}"; do
    read -r ir mispredicted < <(counts "$bench" "$folder" -r 1 -s "$stage")
    read -r ir0 mispredicted0 < <(counts "$bench" "$folder" -r 1 -s none)
    awk -v name="$bench" -v i=$((ir - ir0)) -v m=$((mispredicted - mispredicted0)) 'BEGIN {
        printf "%s: %.1fM instructions, %.0fk mispredicted, about %.1fM cycles\n",
               name, i / 1e6, m / 1e3, (0.35 * i + 15 * m) / 1e6 }'
done
