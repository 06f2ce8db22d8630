#!/bin/sh
# The R package's stress test (tests/r/stress.R) over a generated study of sound and
# damaged model files, on the package that its check installed.
#   run_r_stress.sh MODE SOURCE_DIR WORK_DIR RLIB
# MODE:
#   torture   300 files, the first 3 under gctorture: the test command's regression
#   load      4,000 files, three times in a row, on one core shared with a busy process
#   valgrind  40 files under R -d valgrind; any error valgrind reports fails
#   sustained 40 calls of mp_patches with gctorture held on throughout
set -eu
export LC_ALL=C.UTF-8 LANG=C.UTF-8
mode=$1
source_dir=$2
work=$3
rlib=$4
rm -rf "$work"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT
stress="$source_dir/tests/r/stress.R"
make_files() { python3 "$source_dir/tests/r/stress_files.py" "$work/files" "$1"; }

case $mode in
  torture)
    make_files 300
    Rscript "$stress" "$rlib" "$work/files" "$work/status.txt" 3
    ;;
  load)
    make_files 4000
    core=$(($(nproc) - 1))
    # A busy process on the same core, as on a loaded machine.
    taskset -c "$core" sh -c 'while :; do :; done' &
    busy=$!
    trap 'kill "$busy" 2>/dev/null; rm -rf "$work"' EXIT
    for run in 1 2 3; do
      echo "run $run"
      taskset -c "$core" Rscript "$stress" "$rlib" "$work/files" "$work/status-$run.txt"
    done
    ;;
  valgrind)
    command -v valgrind >/dev/null || { echo "valgrind is not installed"; exit 77; }
    make_files 40
    R -d "valgrind --error-exitcode=1 --quiet" --vanilla --slave -f "$stress" \
      --args "$rlib" "$work/files" "$work/status.txt" >"$work/valgrind.log" 2>&1 || {
      cat "$work/valgrind.log"
      exit 1
    }
    tail -n 1 "$work/valgrind.log"
    ;;
  sustained)
    python3 "$source_dir/bench/generate_mp.py" --layout --patches 2 --years 100 --seed 47 \
      --replications 100 --threshold 20 >"$work/s.mp"
    Rscript "$source_dir/tests/r/sustained_torture.R" "$rlib" "$work/s.mp" 40
    ;;
  *)
    echo "unknown mode $mode" >&2
    exit 2
    ;;
esac
