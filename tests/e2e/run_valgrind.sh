#!/usr/bin/env bash
# Runs Ternwick on every shipped example under valgrind's memory checker; any error or
# leak fails.   run_valgrind.sh path/to/Ternwick source_dir
set -u
bin=$1
src=$2
status=0
for model in "$src"/examples/*.mp; do
  if ! valgrind -q --error-exitcode=1 --leak-check=full --show-leak-kinds=all \
      --errors-for-leak-kinds=all "$bin" "$model" 2000 , >/dev/null; then
    echo "valgrind found errors on $model"
    status=1
  fi
done
exit $status
