#!/usr/bin/env bash
# Runs the real TernwickRange binary on the shipped examples and on failure cases.
#   run_range.sh path/to/TernwickRange source_dir [python3]
set -u
bin=$1
src=$2
python=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
expected=tests/e2e/range
cd "$src" || exit 1


same() {  # name expected-file command...
  local name=$1 want=$2
  shift 2
  "$@" >"$work/out" 2>"$work/err"
  local status=$?
  [ "$status" -eq 0 ] || fail "$name: status $status: $(cat "$work/err")"
  cmp -s "$work/out" "$want" || fail "$name: output differs from $want"
}

same "metrics csv" "$expected/heathland-metrics.csv" "$bin" "examples/heathland.mp" 2000
same "json with options" "$expected/fenland-median3-x-0.2.json" \
  "$bin" --format json --smooth median:3 --axis X --proportion 0.2 "examples/fenland-windows.mp" 1990
same "patches" "$expected/heathland-patches.csv" "$bin" --patches "examples/heathland.mp" 2000

if [ -n "$python" ]; then
  "$bin" "examples/fenland-windows.mp" 1990 >"$work/f.csv"
  "$python" "tests/e2e/reference_range.py" "examples/fenland-windows.mp" 1990 "$work/f.csv" >/dev/null ||
    fail "metrics differ from the independent reference"
  "$python" -c "import json,sys; json.load(open(sys.argv[1]))" "$expected/fenland-median3-x-0.2.json" ||
    fail "JSON does not parse"
  # The heathland polygons of the first and last year are the same; fenland's are not.
  # A long file name is shortened in its middle.
  long="$work/a-model-file-with-a-name-far-too-long-to-stand-in-the-title-of-any-picture-$(printf 'x%.0s' $(seq 60))-end.mp"
  cp examples/fenland-windows.mp "$long"
  for picture in "heathland.mp 2000 30 --same-polygons" "heathland.mp 2000 30 --same-polygons --y-up" \
    "fenland-windows.mp 1990 24 --smooth=median:3" "LONG 1990 24 --cell-size=0.5"; do
    set -- $picture
    model="examples/$1"
    [ "$1" = LONG ] && model=$long
    options=("${@:4}")
    picture_options=()
    for option in "${options[@]}"; do
      [ "$option" = --same-polygons ] || picture_options+=("$option")
    done
    "$bin" "${picture_options[@]}" --svg "$work/map.svg" "$model" "$2" >/dev/null ||
      fail "svg $picture: status $?"
    title=$1
    [ "$1" = LONG ] && title="-end.mp"
    "$python" "tests/e2e/check_svg.py" "$work/map.svg" "$3" "$title" "${options[@]}" >/dev/null ||
      fail "svg $picture: $("$python" "tests/e2e/check_svg.py" "$work/map.svg" "$3" "$title" "${options[@]}" 2>&1)"
  done
fi

# A PNG of the picture without a browser, with librsvg's converter when it is there.
if command -v rsvg-convert >/dev/null 2>&1; then
  "$bin" --svg "$work/png.svg" "examples/heathland.mp" 2000 >/dev/null &&
    rsvg-convert -o "$work/range.png" "$work/png.svg" &&
    [ "$(head -c 8 "$work/range.png" | od -An -tx1 | tr -d ' ')" = 89504e470d0a1a0a ] ||
    fail "rsvg-convert made no PNG of the picture"
fi

# Failures: a message with status 1, never a partial table with status 0.
"$bin" --svg /no/such/dir/map.svg "examples/heathland.mp" 2000 >"$work/out" 2>"$work/err"
[ $? -eq 1 ] && grep -q "Cannot write picture /no/such/dir/map.svg: No such file or directory" "$work/err" ||
  fail "unwritable picture: $(cat "$work/err")"
[ ! -s "$work/out" ] || fail "unwritable picture: wrote a table"
if [ -w /dev/full ]; then
  "$bin" "examples/heathland.mp" 2000 >/dev/full 2>"$work/err"
  [ $? -eq 1 ] && grep -q "No space left on device" "$work/err" || fail "/dev/full: $(cat "$work/err")"
fi
"$bin" --proportion 2 "examples/heathland.mp" 2000 >"$work/out" 2>"$work/err"
[ $? -eq 1 ] && [ "$(sed -n 2p "$work/err")" = "Try 'TernwickRange --help'." ] &&
  [ "$(wc -l <"$work/err")" -eq 2 ] || fail "bad option: $(cat "$work/err")"

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "all TernwickRange checks passed"
