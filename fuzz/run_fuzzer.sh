#!/usr/bin/env bash
# Runs one libFuzzer target for a bounded time: every regression input and seed first, then
# new inputs, kept in the build tree's corpus directory for the next run.
# Usage: run_fuzzer.sh FUZZER CORPUS SEEDS REGRESSIONS [libFuzzer options...]
set -euo pipefail
fuzzer=$1 corpus=$2 seeds=$3 regressions=$4
shift 4
if [ ! -x "$fuzzer" ]; then
    echo "run_fuzzer: $fuzzer is not built; run: cmake --build build --target fuzz" >&2
    exit 1
fi
mkdir -p "$corpus" "$seeds"
# Inputs that crash are written to the corpus directory's parent, named after the fuzzer.
artifacts="$(dirname "$corpus")/../artifacts/$(basename "$corpus")/"
mkdir -p "$artifacts"
exec "$fuzzer" -max_total_time="${TARVELON_FUZZ_SECONDS:-10}" -timeout=30 -rss_limit_mb=4096 \
    -close_fd_mask=3 -print_final_stats=1 -artifact_prefix="$artifacts" \
    "$@" "$corpus" "$seeds" "$regressions"
