#!/bin/sh
# Makes the package directory that R CMD build turns into a tarball: a copy of this
# package with Ternwick's sources inside, so the tarball builds anywhere.
# Usage: sh r/tools/stage.sh OUTDIR   (from the checkout; the copy is OUTDIR/ternwick)
set -e
here=$(cd "$(dirname "$0")/.." && pwd)
out=$1
[ -n "$out" ] || { echo "usage: stage.sh OUTDIR" >&2; exit 2; }
rm -rf "$out/ternwick"
mkdir -p "$out/ternwick"
(cd "$here" && tar --exclude='./src/ternwick' --exclude='*.o' --exclude='*.so' \
  --exclude='./src/Makevars' -cf - .) | (cd "$out/ternwick" && tar -xf -)
sh "$here/tools/vendor.sh" "$here/.." "$out/ternwick"
