#!/bin/sh
# Copies what the package builds from out of a Ternwick checkout: the library's C++
# sources (model, reader, analysis, geometry and the tables of app) into src/ternwick,
# and the example models into inst/extdata.
# Usage: sh tools/vendor.sh CHECKOUT PACKAGE
set -e
root=$1
package=$2
rm -rf "$package/src/ternwick"
for dir in model reader analysis geometry; do
  mkdir -p "$package/src/ternwick/$dir"
  cp "$root/$dir"/*.h "$root/$dir"/*.cpp "$package/src/ternwick/$dir/"
done
mkdir -p "$package/src/ternwick/app" "$package/inst/extdata"
for name in TConsole TRangeTables TTable TTableReader; do
  cp "$root/app/$name.h" "$root/app/$name.cpp" "$package/src/ternwick/app/"
done
cp "$root"/examples/*.mp "$root"/tests/reader/layout/*.mp "$package/inst/extdata/"
cp "$root/tests/e2e/range/heathland-metrics.csv" "$root/tests/e2e/range/heathland-patches.csv" \
  "$package/inst/extdata/"
