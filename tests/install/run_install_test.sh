#!/usr/bin/env bash
# Installs the build tree into a temporary prefix, then configures, builds and runs a
# small project that finds the package with find_package(Ternwick).
#   run_install_test.sh build_dir source_dir cxx_compiler "cxx_flags"
set -eu
build=$1
src=$2
cxx=$3
flags=${4:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" >/dev/null
test -x "$work/prefix/bin/Ternwick"
cmake -S "$src/tests/install/consumer" -B "$work/build" -G Ninja \
  -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/build" >/dev/null
"$work/build/consumer"
# The metrics table made through the installed interface is TernwickRange's, byte for byte.
"$work/build/consumer" "$src/examples/heathland.mp" 2000 >"$work/consumer.csv"
"$work/prefix/bin/TernwickRange" "$src/examples/heathland.mp" 2000 >"$work/tool.csv"
cmp "$work/consumer.csv" "$work/tool.csv"
echo "consumer ok: the metrics table equals TernwickRange's"
