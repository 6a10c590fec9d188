#!/usr/bin/env bash
# Runs the fuzz targets of a tree built by ./setup.sh --fuzz, all at once,
# each for SECONDS, and fails if any finds a fault (the input that shows it
# is left in BUILD_DIR/artifacts). What each run finds is kept in
# BUILD_DIR/corpus/NAME for the next, beside the seeds in fuzz/corpus/NAME.
# Usage: fuzz/run.sh SECONDS [BUILD_DIR [TARGET...]]   (default: build-fuzz, all)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
seconds=${1:?usage: fuzz/run.sh SECONDS [BUILD_DIR [TARGET...]]}
build=${2:-$here/../build-fuzz}
shift $(($# < 2 ? $# : 2))
targets=("$@")
if ((${#targets[@]} == 0)); then
  for program in "$build"/*_fuzz; do
    [[ -x $program ]] && targets+=("$(basename "${program%_fuzz}")")
  done
fi
((${#targets[@]})) || { echo "fuzz/run.sh: no fuzz targets in $build (./setup.sh --fuzz builds them)" >&2; exit 1; }

mkdir -p "$build/artifacts"
pids=()
for name in "${targets[@]}"; do
  corpus=$build/corpus/$name
  mkdir -p "$corpus"
  options=(-max_total_time="$seconds" -max_len=16384 -rss_limit_mb=1024 -malloc_limit_mb=64
    -timeout=10 -print_final_stats=1 -artifact_prefix="$build/artifacts/$name-")
  [[ -f $here/$name.dict ]] && options+=(-dict="$here/$name.dict")
  # New inputs go to the first folder; the seeds are only read.
  "$build/${name}_fuzz" "${options[@]}" "$corpus" "$here/corpus/$name" >"$build/$name.log" 2>&1 &
  pids+=($!)
done
status=0
for i in "${!targets[@]}"; do
  name=${targets[i]}
  if wait "${pids[i]}"; then
    echo "$name: $(grep -m1 -o 'stat::number_of_executed_units: [0-9]*' "$build/$name.log" | sed 's/.*: //') runs, no fault"
  else
    status=1
    echo "$name: FAULT; the end of $build/$name.log:" >&2
    tail -n 30 "$build/$name.log" >&2
  fi
done
exit "$status"
