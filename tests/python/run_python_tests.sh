#!/bin/sh
# The Python package: built from the checkout's sources by its own setup.py into
# WORK_DIR (the source tree stays clean), then its pytest suite, which also compares
# every table with the TernwickRange binary given here and runs a Dask LocalCluster.
#   run_python_tests.sh PYTHON SOURCE_DIR WORK_DIR TERNWICKRANGE
set -eu
python=$1
source_dir=$2
work=$3
mkdir -p "$work/lib/ternwick" "$work/temp"
cd "$source_dir/python"
"$python" setup.py -q build_ext -j 2 --build-lib "$work/lib" --build-temp "$work/temp" \
  >"$work/build.log" 2>&1 || { cat "$work/build.log"; exit 1; }
cp ternwick/*.py "$work/lib/ternwick/"
cd "$work"
# pytest's temporary folders in WORK_DIR, not /tmp.
rm -rf "$work/pytest"
PYTHONPATH="$work/lib" TERNWICK_RANGE=$4 "$python" -m pytest -q -p no:cacheprovider \
  --basetemp "$work/pytest" "$source_dir/python/tests"
