#!/usr/bin/env bash
# End-to-end benchmark: builds the release preset with the benchmarks, generates the
# standard model (2,000 patches x 1,000 years), and reports Ternwick's time (median of
# several runs, output to /dev/null), input MB/s, peak memory, `wc -l` for scale, the
# two reference builds, the growth from 1,000 x 1,000 to 2,000 x 2,000, TernwickRange on
# the standard model when it is built, and the micro-benchmarks.
#   bench/run_benchmark.sh [runs]        (default 5 runs; data under build/bench-data)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
data=build/bench-data
mkdir -p "$data"

cmake --preset release -DTERNWICK_BUILD_BENCHMARKS=ON >/dev/null
cmake --build --preset release >/dev/null
bin=build/release

generate() {  # patches years file
  [ -s "$3" ] || python3 bench/generate_mp.py --patches "$1" --years "$2" --seed 1 >"$3"
}
generate 2000 1000 "$data/standard.mp"
generate 1000 1000 "$data/1000x1000.mp"
generate 2000 2000 "$data/2000x2000.mp"

# median_run COMMAND...: prints "seconds peak_kb" (median time, largest peak memory).
median_run() {
  local times=() peak=0 line
  for _ in $(seq "$runs"); do
    line=$(/usr/bin/time -f "%e %M" "$@" 2>&1 >/dev/null | tail -n 1)
    times+=("${line% *}")
    [ "${line#* }" -gt "$peak" ] && peak=${line#* }
  done
  printf '%s %s\n' "$(printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p")" "$peak"
}

size_mb=$(awk -v b="$(stat -c %s "$data/standard.mp")" 'BEGIN { printf "%.1f", b / 1e6 }')
read -r t_tern peak_tern <<<"$(median_run "$bin/Ternwick" "$data/standard.mp" 2000 ,)"
read -r t_wc _ <<<"$(median_run wc -l "$data/standard.mp")"
read -r t_lean _ <<<"$(median_run "$bin/bench/reference_lean" "$data/standard.mp" 2000 ,)"
runs_saved=$runs
runs=1
read -r t_naive _ <<<"$(median_run "$bin/bench/reference_naive" "$data/standard.mp" 2000 ,)"
runs=$runs_saved
read -r t_small _ <<<"$(median_run "$bin/Ternwick" "$data/1000x1000.mp" 2000 ,)"
read -r t_large _ <<<"$(median_run "$bin/Ternwick" "$data/2000x2000.mp" 2000 ,)"

echo "standard model: 2000 patches x 1000 years, $size_mb MB, median of $runs runs"
awk -v t="$t_tern" -v mb="$size_mb" -v kb="$peak_tern" 'BEGIN {
  printf "Ternwick            %6.2f s  %6.0f MB/s  peak %5.1f MB (%.2f x input)\n", t, mb / t, kb / 1000, kb / 1000 / mb }'
awk -v t="$t_wc" 'BEGIN { printf "wc -l               %6.2f s\n", t }'
awk -v t="$t_lean" -v r="$t_tern" 'BEGIN { printf "lean reference      %6.2f s  (Ternwick takes %.2f x its time)\n", t, r / t }'
awk -v t="$t_naive" -v r="$t_tern" 'BEGIN { printf "naive reference     %6.2f s  (Ternwick is %.1f x faster; one run)\n", t, t / r }'
awk -v s="$t_small" -v l="$t_large" 'BEGIN { printf "growth 1000x1000 -> 2000x2000: %.2f s -> %.2f s (%.2f x for 4 x the data)\n", s, l, l / s }'
# The shape of the series: ten million values over 1,000 patches against a million
# values of one patch, whose cost is all per line (a total line and a data line a year).
generate 1 1000000 "$data/1x1000000.mp"
generate 1000 10000 "$data/1000x10000.mp"
read -r t_long _ <<<"$(median_run "$bin/Ternwick" "$data/1x1000000.mp" 2000 ,)"
read -r t_wide _ <<<"$(median_run "$bin/Ternwick" "$data/1000x10000.mp" 2000 ,)"
awk -v a="$t_long" -v b="$t_wide" 'BEGIN { printf "1 x 1000000: %.2f s (%.3f us a value); 1000 x 10000: %.2f s (%.3f us a value)\n", a, a, b, b / 10 }'
if [ -x "$bin/TernwickRange" ]; then
  read -r t_range peak_range <<<"$(median_run "$bin/TernwickRange" "$data/standard.mp" 2000)"
  awk -v t="$t_range" -v r="$t_tern" -v kb="$peak_range" 'BEGIN {
    printf "TernwickRange       %6.2f s  (%.2f x Ternwick)  peak %5.1f MB\n", t, t / r, kb / 1000 }'
  # Every statistic kept: sd, min and max beside each mean, and the model's results.
  read -r t_about peak_about <<<"$(median_run "$bin/TernwickRange" --about "$data/standard.mp" 2000)"
  awk -v t="$t_about" -v kb="$peak_about" -v mb="$size_mb" 'BEGIN {
    printf "reading every statistic (--about) %6.2f s  peak %5.1f MB (%.2f x input, %.1f bytes a value)\n",
      t, kb / 1000, kb / 1000 / mb, (kb * 1000 - 4e6) / 2e6 }'
fi

# Scaling: a million patches, a million years, and a long running median. The lean
# models hold about ten bytes a data line, which makes the memory limits hardest.
generate_lean() {  # patches years file
  [ -s "$3" ] || python3 bench/generate_mp.py --lean --patches "$1" --years "$2" >"$3"
}
generate_lean 1000000 10 "$data/wide.mp"
generate_lean 10 1000000 "$data/long.mp"
generate_lean 10 100000 "$data/10x100k.mp"
[ -s "$data/wide-decimal.mp" ] ||
  python3 bench/generate_mp.py --patches 1000000 --years 10 --no-matrix --seed 2 >"$data/wide-decimal.mp"
echo
echo "scaling (median of $runs runs; peak memory against the file's size)"
for model in wide wide-decimal long; do
  mb=$(awk -v b="$(stat -c %s "$data/$model.mp")" 'BEGIN { printf "%.1f", b / 1e6 }')
  read -r t1 p1 <<<"$(median_run "$bin/Ternwick" "$data/$model.mp" 2000 ,)"
  read -r t2 p2 <<<"$(median_run "$bin/TernwickRange" "$data/$model.mp" 2000)"
  awk -v m="$model" -v mb="$mb" -v t1="$t1" -v p1="$p1" -v t2="$t2" -v p2="$p2" 'BEGIN {
    printf "%-13s %6.1f MB  Ternwick %6.2f s, peak %.2f x file  TernwickRange %6.2f s (%.2f x Ternwick), peak %.2f x file\n",
      m, mb, t1, p1 / 1000 / mb, t2, t2 / t1, p2 / 1000 / mb }'
done
read -r t_median _ <<<"$(median_run "$bin/TernwickRange" --smooth median:1000 "$data/10x100k.mp" 2000)"
awk -v t="$t_median" 'BEGIN { printf "--smooth median:1000 over 100,000 years: %.2f s\n", t }'

# Whole studies: 200 copies of a 2 MB model in the program's layout, and 1,000 small
# models of 100 years for the summaries across files.
study=$data/study
if [ ! -d "$study" ]; then
  mkdir -p "$study/two" "$study/small"
  python3 bench/generate_mp.py --layout --patches 100 --years 500 --seed 5 >"$study/two.mp"
  python3 bench/generate_mp.py --layout --patches 20 --years 100 --seed 6 >"$study/small.mp"
  for i in $(seq -w 1 200); do cp "$study/two.mp" "$study/two/m$i.mp"; done
  for i in $(seq -w 1 1000); do cp "$study/small.mp" "$study/small/m$i.mp"; done
fi
two_mb=$(awk -v b="$(stat -c %s "$study/two.mp")" 'BEGIN { printf "%.1f", b / 1e6 }')
read -r t_jobs1 _ <<<"$(median_run "$bin/TernwickRange" --jobs 1 --start-year 1 "$study"/two/*.mp)"
read -r t_jobs2 peak_jobs2 <<<"$(median_run "$bin/TernwickRange" --jobs 2 --start-year 1 "$study"/two/*.mp)"
singles() { for f in "$study"/two/*.mp; do "$bin/TernwickRange" "$f" 1 >/dev/null; done; }
starts() { for f in "$study"/two/*.mp; do "$bin/TernwickRange" --version >/dev/null; done; }
t_singles=$( { /usr/bin/time -f "%e" bash -c "$(declare -f singles); bin=$bin study=$study singles" >/dev/null; } 2>&1 | tail -n 1)
t_starts=$( { /usr/bin/time -f "%e" bash -c "$(declare -f starts); bin=$bin study=$study starts" >/dev/null; } 2>&1 | tail -n 1)
read -r t_plain _ <<<"$(median_run "$bin/TernwickRange" --jobs 2 --start-year 1 "$study"/small/*.mp)"
read -r t_across _ <<<"$(median_run "$bin/TernwickRange" --jobs 2 --across-files --start-year 1 "$study"/small/*.mp)"
echo
echo "whole studies (200 copies of a $two_mb MB model; 1,000 models of 100 years)"
awk -v a="$t_jobs1" -v b="$t_jobs2" -v kb="$peak_jobs2" -v mb="$two_mb" 'BEGIN {
  printf "--jobs 1 %6.2f s, --jobs 2 %6.2f s (%.2f x), peak with 2 jobs %.1f MB (2 x file + 50 MB = %.1f MB)\n",
    a, b, b / a, kb / 1000, 2 * mb + 50 }'
awk -v a="$t_jobs1" -v s="$t_singles" -v st="$t_starts" 'BEGIN {
  printf "--jobs 1 %6.2f s against 200 single runs %6.2f s less start-up %.2f s: %.2f x\n",
    a, s, st, a / (s - st) }'
awk -v p="$t_plain" -v a="$t_across" 'BEGIN {
  printf "1,000 files: plain batch %6.2f s, --across-files %6.2f s (%.2f x)\n", p, a, a / p }'

echo
"$bin/bench/format_sweep"
"$bin/bench/ternwick_benchmarks" --benchmark_min_time=0.2
