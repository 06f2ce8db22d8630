#!/bin/sh
# One face of the packages on a real Slurm scheduler: a one-node cluster of this host
# (slurm_cluster.sh), 20 generated model files and a damaged one, then the R futures
# under future.batchtools (slurm_r.R) or the Python Dask workers as Slurm jobs
# (test_slurm_dask.py). Exits 77, a skip, with the reason when it cannot run here.
#   run_cluster_tests.sh r|python SOURCE_DIR WORK_DIR LIBRARY [PYTHON]
# LIBRARY: the R library holding the installed package, or the folder from which PYTHON
# (python3 by default; it also runs the generator) imports the built one.
set -eu
part=$1
source_dir=$2
work=$3
library=$4
python=${5:-python3}
here=$source_dir/tests/cluster
export LC_ALL=C.UTF-8 LANG=C.UTF-8

if [ "$part" = r ]; then
  R_LIBS=$library Rscript -e 'for (p in c("ternwick", "future.apply", "future.batchtools"))
    if (!requireNamespace(p, quietly = TRUE)) { cat(p, "\n"); quit(status = 1) }' \
    >"$work.missing" 2>/dev/null || {
    echo "SKIP: the R package $(cat "$work.missing") is not installed; the R cluster test did not run"
    rm -f "$work.missing"
    exit 77
  }
  rm -f "$work.missing"
fi

rm -rf "$work"
mkdir -p "$work/files"
status=0
sh "$here/slurm_cluster.sh" start "$work/slurm" || status=$?
[ "$status" -eq 0 ] || exit "$status"
trap 'sh "$here/slurm_cluster.sh" stop "$work/slurm"' EXIT INT TERM
export SLURM_CONF="$work/slurm/slurm.conf"

for seed in $(seq 1 20); do
  "$python" "$source_dir/bench/generate_mp.py" --layout --patches 60 --years 40 \
    --replications 10 --threshold 20 --seed "$seed" >"$work/files/run$(printf %02d "$seed").mp"
done
# A run cut short in the middle of its populations: a damaged file.
size=$(wc -c <"$work/files/run01.mp")
head -c $((size * 3 / 5)) "$work/files/run01.mp" >"$work/files/damaged.mp"

cd "$work"
if [ "$part" = r ]; then
  R_LIBS=$library Rscript "$here/slurm_r.R" "$work/files"
else
  PYTHONPATH=$library:$source_dir/python/tests TERNWICK_CLUSTER_FILES=$work/files "$python" -m pytest -q -s \
    -p no:cacheprovider --basetemp "$work/pytest" "$here/test_slurm_dask.py"
fi
