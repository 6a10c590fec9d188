#!/usr/bin/env bash
# Bytes per key, as counted by the pty driver on the real binary: a digit
# typed in the site number field costs at most 4 bytes, every change at most
# 1.1 times the reference encoder's count, and the reference's own counts
# stay what they are (so that it never gets weaker to make a ratio look good).
# Bytes only: nothing here depends on a time.
#
# Usage: bytes_per_key_test.sh DRIVER QVU
set -euo pipefail
driver=$1 qvu=$2

scratch=$(mktemp -d "${TMPDIR:-/tmp}/qvu-bytes.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
export HOME=$scratch/home XDG_STATE_HOME=$scratch/state XDG_CACHE_HOME=$scratch/cache
mkdir -p "$HOME" "$scratch/empty"
"$qvu" samples --many 60 "$scratch/saves" >/dev/null

ready=(--wait "Version 9/07/94" --wait "Quit")
prompt=(--key 'down*2' --key enter --wait GAME060.SAV --key enter --wait "Enter the number")
failed=0

# check NAME MOST_BYTES REFERENCE DRIVER_ARGS...: MOST_BYTES 0 for no bound
# but the ratio's.
check() {
  local name=$1 most=$2 reference=$3
  shift 3
  local line bytes counted
  line=$("$driver" "$@" | grep '^measure' | tail -n 1)
  bytes=$(sed -n 's/.* bytes=\([0-9]*\).*/\1/p' <<<"$line")
  counted=$(sed -n 's/.* reference_exact=\([0-9]*\).*/\1/p' <<<"$line")
  echo "$name: $bytes bytes, reference $counted"
  if [ "$counted" != "$reference" ]; then
    echo "  FAIL: the reference encoder counts $counted, not $reference"
    failed=1
  fi
  if [ "$most" -gt 0 ] && [ "$bytes" -gt "$most" ]; then
    echo "  FAIL: more than $most bytes"
    failed=1
  fi
  if [ $((bytes * 10)) -gt $((counted * 11)) ]; then
    echo "  FAIL: more than 1.1 times the reference"
    failed=1
  fi
}

check "main menu Down" 0 89 --dir "$scratch/empty" "${ready[@]}" --measure down -- "$qvu"
check "picker move" 0 57 --dir "$scratch/saves" "${ready[@]}" --key down+enter --wait GAME060.SAV \
  --measure down -- "$qvu"
check "a digit in the site number field" 4 2 --dir "$scratch/saves" "${ready[@]}" "${prompt[@]}" \
  --measure 7 -- "$qvu"
check "site prompt to VIEWING" 0 909 --dir "$scratch/saves" "${ready[@]}" "${prompt[@]}" --key 7 \
  --measure enter -- "$qvu"
exit "$failed"
