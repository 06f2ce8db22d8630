#!/bin/sh
# A table added in a test build reaches every face. The build defines TERNWICK_TOY_TABLE,
# which adds one catalog entry (the "toy" table, offered as --toy and mp_toy) with its
# producer, nothing else. Then: TernwickRange offers it in its usage, in --tables and as
# --toy, and a NetCDF study holds it; the Python package, built with the same flag, makes
# ternwick.mp_toy when it loads; and the R package, staged with the function, its help
# page and its export that tools/faces.py makes from that catalog, has mp_toy. All give
# the same numbers. The build also names one more editable setting line, which
# TernwickEdit then sets and varies.
#   run_toy_table.sh SOURCE_DIR WORK_DIR PYTHON
set -eu
export LC_ALL=C.UTF-8 LANG=C.UTF-8
src=$1
work=$2
python=$3
rm -rf "$work"
mkdir -p "$work"
model=$src/examples/heathland.mp
fail() { echo "FAIL: $*"; exit 1; }

echo "== the command line"
cmake -S "$src" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE= \
  -DCMAKE_CXX_FLAGS="-O0 -DTERNWICK_TOY_TABLE" -DTERNWICK_BUILD_TESTS=OFF \
  >"$work/cmake.log" 2>&1 || { cat "$work/cmake.log"; exit 1; }
cmake --build "$work/build" --target TernwickRange >"$work/build.log" 2>&1 ||
  { cat "$work/build.log"; exit 1; }
tool=$work/build/TernwickRange
"$tool" --help 2>&1 | grep -q -- '--toy' || fail "the usage lacks --toy"
"$tool" --tables | grep -q "^toy,--toy," || fail "--tables lacks the toy table"
"$tool" --toy --start-year 2000 "$model" >"$work/toy.csv" || fail "--toy failed"
[ "$(head -n 1 "$work/toy.csv")" = "file,year,time_step,x_plus_y" ] ||
  fail "header $(head -n 1 "$work/toy.csv")"
rows=$(($(wc -l <"$work/toy.csv") - 1))
[ "$rows" -gt 0 ] || fail "no rows"
echo "TernwickRange --toy: $rows rows"

echo "== a NetCDF study"
# One row a time step, so the study holds it as the variable toy_x_plus_y along (file, year).
if "$tool" --netcdf "$work/toy.nc" --start-year 2000 "$model" "$model" 2>"$work/nc.log"; then
  "$python" - "$work/toy.nc" "$work/toy.csv" <<'PY' || fail "the NetCDF study"
import sys
import netCDF4
import pandas as pd
study = netCDF4.Dataset(sys.argv[1])
want = pd.read_csv(sys.argv[2])
got = study["toy_x_plus_y"][:]
assert got.shape == (2, len(want)), got.shape
assert list(study["year"][:]) == want["year"].tolist()
assert (abs(got[1] - want["x_plus_y"].to_numpy()) < 1e-6 * abs(want["x_plus_y"]).max()).all()
print("the study's toy_x_plus_y: %d years" % got.shape[1])
PY
elif grep -q "NetCDF" "$work/nc.log"; then
  echo "this build has no NetCDF support: $(cat "$work/nc.log")"
else
  cat "$work/nc.log"; fail "--netcdf failed"
fi

echo "== an editable setting"
# The same build adds one row to the setting lines' description (toy_setting, line 42):
# the editor sets it and a design varies it, with no other change.
cmake --build "$work/build" --target TernwickEdit >>"$work/build.log" 2>&1 ||
  { cat "$work/build.log"; exit 1; }
edit=$work/build/TernwickEdit
run=$src/examples/marsh-run.mp
"$edit" --set toy_setting=3.5 "$run" -o "$work/low.mp" || fail "toy_setting was not edited"
[ "$(sed -n 42p "$work/low.mp")" = "3.5" ] || fail "line 42 is $(sed -n 42p "$work/low.mp")"
"$edit" --set toy_setting=4.5 "$run" -o "$work/high.mp" || fail "toy_setting was not edited"
"$edit" --vary "$work/low.mp" "$work/high.mp" -n 4 --seed 1 >"$work/design.csv" ||
  fail "--vary failed"
head -n 1 "$work/design.csv" | grep -q "toy_setting" || fail "the design does not vary toy_setting"
echo "TernwickEdit: toy_setting edited and varied"

echo "== the Python package"
mkdir -p "$work/py/lib/ternwick" "$work/py/temp"
(cd "$src/python" && CFLAGS="-O0 -DTERNWICK_TOY_TABLE" "$python" setup.py -q build_ext -j 2 \
  --build-lib "$work/py/lib" --build-temp "$work/py/temp" >"$work/py.log" 2>&1) ||
  { cat "$work/py.log"; exit 1; }
cp "$src"/python/ternwick/*.py "$work/py/lib/ternwick/"
(cd "$work" && PYTHONPATH="$work/py/lib" "$python" - "$model" "$work/toy.csv" <<'PY'
import sys
import pandas as pd
import ternwick
want = pd.read_csv(sys.argv[2])
got = ternwick.mp_toy(sys.argv[1], start_year=2000)
assert list(got.columns) == ["year", "time_step", "x_plus_y"], list(got.columns)
assert got["year"].tolist() == want["year"].tolist()
assert (abs(got["x_plus_y"] - want["x_plus_y"]) <= 1e-9 * abs(want["x_plus_y"])).all()
assert ternwick.table(sys.argv[1], "toy", start_year=2000).equals(got)
print("ternwick.mp_toy: %d rows" % len(got))
PY
) || fail "the Python package"

echo "== the R package"
sh "$src/r/tools/stage.sh" "$work/r"
"$python" "$src/tools/faces.py" "$tool" --into "$work/r/ternwick"
grep -q '^mp_toy <- function' "$work/r/ternwick/R/tables.R" || fail "faces.py made no mp_toy"
grep -q '^export(mp_toy)$' "$work/r/ternwick/NAMESPACE" || fail "faces.py did not export mp_toy"
grep -q 'x_plus_y' "$work/r/ternwick/man/mp_toy.Rd" || fail "faces.py made no help for mp_toy"
printf 'CXX17FLAGS = -O0 -DTERNWICK_TOY_TABLE\n' >"$work/Makevars"
mkdir -p "$work/rlib"
R_MAKEVARS_USER="$work/Makevars" MAKEFLAGS=-j2 R CMD INSTALL --no-test-load \
  --library="$work/rlib" "$work/r/ternwick" >"$work/r.log" 2>&1 || { cat "$work/r.log"; exit 1; }
R_LIBS="$work/rlib" Rscript - "$model" "$work/toy.csv" <<'R' || fail "the R package"
args <- commandArgs(trailingOnly = TRUE)
got <- ternwick::mp_toy(args[1], start_year = 2000)
want <- utils::read.csv(args[2], stringsAsFactors = FALSE)
stopifnot(identical(names(got), c("year", "time_step", "x_plus_y")),
          identical(as.integer(got$year), as.integer(want$year)),
          isTRUE(all.equal(got$x_plus_y, want$x_plus_y)),
          identical(ternwick::mp_table(args[1], "toy", start_year = 2000), got))
cat("ternwick::mp_toy:", nrow(got), "rows\n")
R
rm -rf "$work"
echo "the toy table reached every face"
