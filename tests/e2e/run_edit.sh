#!/usr/bin/env bash
# Runs the real TernwickEdit binary: a no-op write and --strip-results on the shipped
# run, edits from --set and --edits, and refusals that leave no file.
#   run_edit.sh path/to/TernwickEdit source_dir
set -u
bin=$1
src=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
model=$src/examples/marsh-run.mp

"$bin" "$model" -o "$work/same.mp" || fail "no-op: status $?"
cmp -s "$model" "$work/same.mp" || fail "no-op: the output differs from the model"

"$bin" --strip-results "$model" -o "$work/input.mp" || fail "strip: status $?"
grep -q "Simulation results" "$work/input.mp" && fail "strip: results left"
[ "$(tail -n 1 "$work/input.mp")" = "-End of file-" ] || fail "strip: the last line is gone"

printf '# a design row\nrmax[*]*=1.1\n\ncarrying_capacity[3-5]=500\n' >"$work/edits.txt"
"$bin" --set 'replications=1000' --edits "$work/edits.txt" "$model" -o "$work/edited.mp" ||
  fail "edits: status $?"
[ "$(sed -n 7p "$work/edited.mp")" = "1000" ] || fail "edits: line 7 $(sed -n 7p "$work/edited.mp")"
[ "$(sed -n 47p "$work/edited.mp" | cut -d, -f7)" = "500" ] || fail "edits: K of patch 3"
changed=$(diff "$work/input.mp" "$work/edited.mp" | grep -c '^>')
[ "$changed" -eq 25 ] || fail "edits: $changed lines changed, want 25 (line 7 and 24 patches)"

"$bin" --set 'rmax[99]=2' "$model" -o "$work/bad.mp" 2>"$work/err"
status=$?
[ "$status" -eq 1 ] || fail "refusal: status $status"
grep -q "Edit 'rmax\[99\]=2': the model has 24 patches, not 99" "$work/err" ||
  fail "refusal: $(cat "$work/err")"
[ ! -e "$work/bad.mp" ] || fail "refusal: a file was left"
"$bin" "$model" 2>"$work/err"
[ $? -eq 1 ] && grep -q "no output file given" "$work/err" || fail "no -o: $(cat "$work/err")"
ls "$work" | grep -q tmp- && fail "a temporary file was left: $(ls "$work")"

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "all TernwickEdit checks passed"
