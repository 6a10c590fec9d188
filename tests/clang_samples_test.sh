#!/usr/bin/env bash
# The sample saves do not depend on the compiler: qvu-cli built with
# clang++, in a tree of its own, writes the same bytes as the g++ build's
# (every clang build, the fuzz tree's or a macOS one, makes the samples the
# tests and the screen pictures know).
# Usage: clang_samples_test.sh CMAKE SOURCE_DIR CLANG_BUILD_DIR QVU_CLI
# Exits 77 (skipped) when there is no clang++.
set -uo pipefail
fail() { echo "clang_samples_test: $*" >&2; exit 1; }
cmake=$1 source=$2 build=$3 cli=$4
clang=$(command -v clang++) || { echo "clang_samples_test: no clang++, skipped"; exit 77; }
output=$("$cmake" -S "$source" -B "$build" -DCMAKE_CXX_COMPILER="$clang" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DBUILD_TESTING=OFF -DQVU_BENCHMARKS=OFF 2>&1) || fail "configuring with clang++ failed:"$'\n'"$output"
output=$("$cmake" --build "$build" --target qvu-cli -j"$(nproc)" 2>&1) ||
  fail "building qvu-cli with clang++ failed:"$'\n'"$output"
grep -q clang "$build/CMakeCache.txt" || fail "$build is not a clang++ tree"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for set in default many; do
  args=()
  [[ $set == many ]] && args=(--many 999)
  "$cli" samples "${args[@]}" "$scratch/gcc-$set" >/dev/null || fail "g++'s qvu-cli samples ${args[*]} failed"
  "$build/qvu-cli" samples "${args[@]}" "$scratch/clang-$set" >/dev/null ||
    fail "clang++'s qvu-cli samples ${args[*]} failed"
  count=$(find "$scratch/gcc-$set" -type f | wc -l)
  ((count > 0)) || fail "no samples written"
  differ=$(diff -rq "$scratch/gcc-$set" "$scratch/clang-$set") ||
    fail "samples ($set): the clang++ build writes other bytes:"$'\n'"$(head -5 <<<"$differ")"
  echo "clang_samples_test: $count samples ($set) alike"
done
echo "clang_samples_test: ok"
