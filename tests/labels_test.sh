#!/usr/bin/env bash
# Every test of the build carries exactly one of the five labels, and
# ctest -LE long leaves out the key fuzz's long run.
# Usage: labels_test.sh CTEST BUILD_DIR
set -euo pipefail
ctest=$1 build=$2
fail() { echo "labels_test: $*" >&2; exit 1; }
cd "$build"
count() { "$ctest" -N "$@" | sed -n 's/^Total Tests: //p'; }
total=$(count)
((total > 0)) || fail "no tests found"
sum=0
for label in unit screens e2e faults long; do
  n=$(count -L "^$label\$")
  echo "$label: $n"
  sum=$((sum + n))
done
((sum == total)) ||
  fail "$total tests, but $sum labels among unit, screens, e2e, faults, long: a folder that adds tests calls qvu_label_tests() at its end"
quick=$("$ctest" -N -LE long)
! grep -q ' key_fuzz_long$' <<<"$quick" || fail "ctest -LE long still runs key_fuzz_long"
grep -q ' key_fuzz_long$' < <("$ctest" -N -L long) || fail "key_fuzz_long is not labelled long"
echo "labels_test: ok ($total tests)"
