#!/usr/bin/env bash
# Writes a design's files from a 1,000-patch model and compares the speed with cp of the
# same bytes: files a second and MB/s.
#   bench/design_benchmark.sh [files]   (default 10000; needs the space of that many
#                                        copies of the model, about 7 MB each)
set -euo pipefail
cd "$(dirname "$0")/.."
files=${1:-10000}
cmake --preset release >/dev/null && cmake --build --preset release >/dev/null
work=$(mktemp -d "${TMPDIR:-/tmp}/ternwick-design-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
python3 bench/generate_mp.py --layout --patches 1000 --years 10 --no-results --seed 1 \
  >"$work/high.mp"
build/release/TernwickEdit --set 'rmax[*]*=0.8' --set 'carrying_capacity[*]*=0.5' \
  --set 'stage_matrix[1](2,1)*=0.5' "$work/high.mp" -o "$work/low.mp"
build/release/TernwickEdit --vary "$work/low.mp" "$work/high.mp" -n "$files" --seed 1 \
  >"$work/design.csv" 2>/dev/null
bytes=$(stat -c %s "$work/high.mp")
start=$(date +%s.%N)
build/release/TernwickEdit --design "$work/design.csv" --out-dir "$work/out" "$work/high.mp"
ours=$(echo "$(date +%s.%N) - $start" | bc)
rm -rf "$work/out"
mkdir "$work/copies"
start=$(date +%s.%N)
for i in $(seq "$files"); do cp "$work/high.mp" "$work/copies/f$i.mp"; done
copies=$(echo "$(date +%s.%N) - $start" | bc)
awk -v n="$files" -v b="$bytes" -v t="$ours" -v c="$copies" -v j="$(nproc)" 'BEGIN {
  printf "%d files of %.1f MB from a 1,000-patch model, %d jobs\n", n, b / 1e6, j
  printf "TernwickEdit --design: %.1f s, %.1f files/s, %.0f MB/s\n", t, n / t, n * b / 1e6 / t
  printf "cp of the same bytes:  %.1f s, %.1f files/s, %.0f MB/s\n", c, n / c, n * b / 1e6 / c
}'
