#!/usr/bin/env bash
# The R package against the tools and a plain R reader, on the standard model (2,000
# patches x 1,000 years): read_mp()'s time beside a straightforward R reader (readLines,
# strsplit, as.numeric) and beside Ternwick writing its table to /dev/null, and
# read_mp()'s peak memory beside the size of the data frame it returns.
#   bench/r_benchmark.sh [runs]   (default 9; needs the package installed: R CMD INSTALL r/)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-9}
data=build/bench-data
mkdir -p "$data"
cmake --preset release >/dev/null && cmake --build --preset release >/dev/null
[ -s "$data/standard.mp" ] ||
  python3 bench/generate_mp.py --patches 2000 --years 1000 --seed 1 >"$data/standard.mp"
file=$data/standard.mp
# A file shaped like a real one (about 260 patches x 100 years), for the default threads
# against one thread on one small file.
[ -s "$data/small-layout.mp" ] ||
  python3 bench/generate_mp.py --layout --patches 260 --years 100 --seed 3 >"$data/small-layout.mp"

# Ternwick to /dev/null: the median wall time of the runs.
ternwick=$(for _ in $(seq "$runs"); do
  /usr/bin/time -f %e build/release/Ternwick "$file" 1 , 2>&1 >/dev/null | tail -n 1
done | sort -n | sed -n "$(((runs + 1) / 2))p")

# Peak memory: one process that only loads the package, one that also reads the file.
peak() { /usr/bin/time -f %M Rscript -e "$1" 2>&1 >/dev/null | tail -n 1; }
base_kb=$(peak "library(ternwick); invisible(gc())")
read_kb=$(peak "library(ternwick); x <- read_mp('$file')")

Rscript bench/r_benchmark.R "$file" "$runs" "$ternwick" "$base_kb" "$read_kb" "$data/small-layout.mp" \
  build/release/Ternwick
