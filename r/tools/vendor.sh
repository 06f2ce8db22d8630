#!/bin/sh
# Copies what the package builds from out of a Ternwick checkout: the library's layers,
# whole, as cmake/TernwickLayers.txt lists them (the same folders the C++ library is
# built from), into src/ternwick, and the example models into inst/extdata.
# Usage: sh tools/vendor.sh CHECKOUT PACKAGE
set -e
root=$1
package=$2
rm -rf "$package/src/ternwick"
for dir in $(grep '^[a-z]' "$root/cmake/TernwickLayers.txt"); do
  mkdir -p "$package/src/ternwick/$dir"
  cp "$root/$dir"/*.h "$root/$dir"/*.cpp "$package/src/ternwick/$dir/"
done
mkdir -p "$package/inst/extdata"
cp "$root"/examples/*.mp "$root"/tests/reader/layout/*.mp "$package/inst/extdata/"
cp "$root/tests/e2e/range/heathland-metrics.csv" "$root/tests/e2e/range/heathland-patches.csv" \
  "$package/inst/extdata/"
