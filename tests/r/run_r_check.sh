#!/bin/sh
# The R package as a user gets it: staged with the library's sources, built into a
# tarball and checked by R CMD check, whose tests also compare every table with the
# TernwickRange binary given here. Any ERROR or WARNING fails.
#   run_r_check.sh SOURCE_DIR WORK_DIR TERNWICKRANGE
set -eu
# R reads and writes the package's UTF-8 texts in a UTF-8 locale; C.UTF-8 is on every
# Debian, whatever locale (or none) the caller has.
export LC_ALL=C.UTF-8 LANG=C.UTF-8
unset LANGUAGE
source_dir=$1
work=$2
rm -rf "$work"
mkdir -p "$work"
sh "$source_dir/r/tools/stage.sh" "$work"
cd "$work"
R CMD build --no-build-vignettes ternwick >build.log 2>&1 || { cat build.log; exit 1; }
status=0
TERNWICK_RANGE=$3 TERNWICK_GENERATOR=$source_dir/bench/generate_mp.py \
  TERNWICK_DAMAGE=$source_dir/tests/e2e/check_damage.py MAKEFLAGS=-j2 \
  _R_CHECK_FORCE_SUGGESTS_=false R CMD check --no-manual ternwick_*.tar.gz >check.log 2>&1 ||
  status=$?
cat check.log
if [ "$status" -ne 0 ] || grep -q -E '^Status: .*(ERROR|WARNING)' check.log; then
  cat ternwick.Rcheck/tests/*.Rout.fail 2>/dev/null || true
  exit 1
fi
# A package must not write to the console from compiled code: the shared object names
# no stdout, stderr, std::cout or std::cerr (the tools' console code is not in it).
so=ternwick.Rcheck/ternwick/libs/ternwick.so
if nm -D --undefined-only "$so" | grep -E '\b(stdout|stderr)\b|cout|cerr'; then
  echo "ternwick.so refers to the console (above)"
  exit 1
fi
