#!/usr/bin/env bash
# Runs the real Ternwick binary on the shipped examples and on failure cases, checking
# standard output, standard error and the exit status.
#   run_binary.sh path/to/Ternwick source_dir
set -u
bin=$1
src=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# expect NAME STATUS STDERR_PATTERN -- command...   (stdout goes to $work/out)
expect() {
  local name=$1 want_status=$2 err_pattern=$3
  shift 4
  "$@" >"$work/out" 2>"$work/err"
  local status=$?
  [ "$status" -eq "$want_status" ] || fail "$name: status $status, want $want_status"
  if [ -z "$err_pattern" ]; then
    [ ! -s "$work/err" ] || fail "$name: unexpected stderr: $(head -c 300 "$work/err")"
  else
    grep -q -- "$err_pattern" "$work/err" || fail "$name: stderr lacks '$err_pattern': $(head -c 300 "$work/err")"
  fi
}

expect "heathland" 0 "" -- "$bin" "$src/examples/heathland.mp" 2000 ,
cmp -s "$work/out" "$src/tests/e2e/heathland-2000-comma.txt" || fail "heathland: output differs"

expect "windows line ends" 0 "" -- "$bin" "$src/examples/fenland-windows.mp" -5 " | "
cmp -s "$work/out" "$src/tests/e2e/fenland-windows--5-bar.txt" || fail "windows: output differs"

expect "usage" 1 "^Usage: Ternwick file start_year delimiter$" -- "$bin" "$src/examples/heathland.mp" 2000
[ ! -s "$work/out" ] || fail "usage: wrote to stdout"

expect "missing file" 1 "Cannot open model file $work/none.mp: No such file or directory" -- \
  "$bin" "$work/none.mp" 2000 ,
[ ! -s "$work/out" ] || fail "missing file: wrote to stdout"

expect "directory" 1 "Cannot read model file $work: Is a directory" -- "$bin" "$work" 2000 ,

if [ -w /dev/full ]; then
  "$bin" "$src/examples/heathland.mp" 2000 , >/dev/full 2>"$work/err"
  status=$?
  [ "$status" -eq 1 ] || fail "/dev/full: status $status, want 1"
  grep -q "Cannot write to standard output: No space left on device" "$work/err" ||
    fail "/dev/full: stderr $(cat "$work/err")"
fi

"$bin" "$src/examples/heathland.mp" 2000 , >&- 2>"$work/err"
status=$?
[ "$status" -eq 1 ] || fail "closed stdout: status $status, want 1"
grep -q "Cannot write to standard output" "$work/err" || fail "closed stdout: stderr $(cat "$work/err")"

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "all binary checks passed"
