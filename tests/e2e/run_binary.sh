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

# --- Hostile files: each gives a correct table or a clear message with status 1. ---

if [ "$(id -u)" -ne 0 ]; then
  printf 'A,1,2,a.KCH\n' >"$work/secret.mp"
  chmod 000 "$work/secret.mp"
  expect "no read permission" 1 "Cannot open model file $work/secret.mp: Permission denied" -- \
    "$bin" "$work/secret.mp" 2000 ,
fi

# One 50 MB line without a line end: a patch with a very long name and no years.
head -c 50000000 /dev/zero | tr '\0' 'n' >"$work/long.mp"
printf ',1,2,x.KCH' >>"$work/long.mp"
expect "50 MB line" 0 "long.mp holds no simulation results" -- "$bin" "$work/long.mp" 2000 ,
[ "$(cat "$work/out")" = "Populations loaded: 1" ] || fail "50 MB line: $(head -c 200 "$work/out")"

# Files that are no model: an error naming the file, nothing on standard output.
: >"$work/empty.mp"
printf 'name,x,y\nA,1,2\n' >"$work/table.csv"
printf '\177ELF\002\001\001\000\000\000\003\000>\000\001\000' >"$work/binary.mp"
for file in empty.mp table.csv binary.mp; do
  expect "not a model: $file" 1 "^No patch list found in $work/$file: it does not look like a model file$" -- \
    "$bin" "$work/$file" 2000 ,
  [ ! -s "$work/out" ] || fail "not a model: $file: wrote to stdout"
done

# Input without line ends is refused after 64 MiB, quickly and with bounded memory
# (the limit on address space is left out under AddressSanitizer and ThreadSanitizer,
# which reserve terabytes of it for their shadow memory).
truncate -s 200M "$work/nul.mp"
limit=""
grep -q -E '__(asan|tsan)_init' "$bin" || limit="ulimit -v 400000;"
for input in /dev/zero "$work/nul.mp"; do
  expect "no line ends: $input" 1 "^Line 1 of $input is longer than 64 MiB: this is not a model file$" -- \
    timeout 60 bash -c "$limit"' exec "$0" "$@"' "$bin" "$input" 2000 ,
done
expect "random bytes" 1 "." -- timeout 60 bash -c "$limit"' exec "$0" "$@"' "$bin" /dev/urandom 2000 ,
rm -f "$work/nul.mp"

# NUL bytes and invalid UTF-8 in names are copied through byte for byte.
printf 'N\000ul,1,2,a.KCH\n\377bad\376,3,4,b.KCH\nMigration\nPop. ALL\n1\nPop. 2\n7 0\nPop. 1\n5 0\n' >"$work/bytes.mp"
expect "NUL and invalid UTF-8" 0 "" -- "$bin" "$work/bytes.mp" 2000 ,
printf 'Populations loaded: 2\n2000,1:2:5,3:4:7\n' | cmp -s - "$work/out" || fail "bytes: $(od -c "$work/out" | head)"

# Special values as coordinates and populations.
printf 'A,nan,-0,a.KCH\nB,1e400,1e-400,b.KCH\nC,inf,-inf,c.KCH\nMigration\nPop. ALL\n1\n2\n3\n4\n5\n' >"$work/values.mp"
printf 'Pop. 1\nnan 0\ninf 0\n-0 0\n1e400 0\n1e-400 0\nPop. 2\n-nan\n-inf\n0x10\n1e-320\n1.7976931348623157e308\nPop. 3\n00\n00\n00\n00\n00\n' >>"$work/values.mp"
expect "special values" 0 "" -- "$bin" "$work/values.mp" 2000 ,
cat >"$work/values.want" <<'TABLE'
Populations loaded: 3
2000,nan:-0:nan,inf:0:-nan,inf:-inf:0
2001,nan:-0:inf,inf:0:-inf,inf:-inf:0
2002,nan:-0:-0,inf:0:16,inf:-inf:0
2003,nan:-0:inf,inf:0:9.99989e-321,inf:-inf:0
2004,nan:-0:0,inf:0:1.7976931348623157e+308,inf:-inf:0
TABLE
cmp -s "$work/values.want" "$work/out" || fail "special values: $(cat "$work/out")"

# The largest start year works for one year and is refused when years would pass it.
printf 'A,1,2,a.KCH\nMigration\nPop. ALL\n1\nPop. 1\n5 0\n' >"$work/one.mp"
expect "largest start year" 0 "" -- "$bin" "$work/one.mp" 9223372036854775807 ,
[ "$(cat "$work/out")" = "$(printf 'Populations loaded: 1\n9223372036854775807,1:2:5')" ] ||
  fail "largest start year: $(cat "$work/out")"
expect "years past the largest" 1 "pass the largest year" -- \
  "$bin" "$work/values.mp" 9223372036854775807 ,
[ ! -s "$work/out" ] || fail "years past the largest: wrote a table"
expect "start year out of range" 1 "Start year 9223372036854775808 is out of range" -- \
  "$bin" "$work/one.mp" 9223372036854775808 ,

# A population section cut short is an error, never a short table with status 0.
head -c 20000 "$src/examples/heathland.mp" >"$work/cut.mp"
expect "truncated file" 1 "Unexpected end of file after line" -- "$bin" "$work/cut.mp" 2000 ,
[ ! -s "$work/out" ] || fail "truncated file: wrote a table"

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "all binary checks passed"
