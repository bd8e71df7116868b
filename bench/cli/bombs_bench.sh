#!/usr/bin/env bash
# Crafted inputs that cost a careless reader time out of proportion to their size, read by
# tarvelon beside ZXingReader in the same run (ratios are what to quote; the machine is shared):
#   bench/cli/bombs_bench.sh build/src/tarvelon
# The files are made by fuzz/make_bombs.py: a 4 MB PNG of one pixel whose compressed data
# inflate to 4 GB after the row, and a 131 KB progressive JPEG of 4096 x 4096 pixels and
# 1,000 scans.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../bench_common.sh"
tarvelon=$(realpath "$1")
need_tools "$0" hyperfine ZXingReader /usr/bin/python3
enter_work_dir
/usr/bin/python3 "$here/../../fuzz/make_bombs.py" . 4 1000 4096
for file in png-idat-bomb.png jpeg-many-scans.jpg; do
    hyperfine --warmup 1 --runs 5 -i -N \
        "$tarvelon read $file" "ZXingReader $file"
done
