#!/usr/bin/env bash
# Every test of the build carries exactly one of the labels of
# tests/labels.cmake, and ctest -LE long leaves out the key fuzz's long run.
# Usage: labels_test.sh CTEST BUILD_DIR
set -euo pipefail
ctest=$1 build=$2
fail() { echo "labels_test: $*" >&2; exit 1; }
cd "$build"
count() { "$ctest" -N "$@" | sed -n 's/^Total Tests: //p'; }
total=$(count)
((total > 0)) || fail "no tests found"
sum=0
labels=(unit screens process e2e faults build scripts habits long)
for label in "${labels[@]}"; do
  n=$(count -L "^$label\$")
  echo "$label: $n"
  sum=$((sum + n))
done
((sum == total)) ||
  fail "$total tests, but $sum labels among ${labels[*]}: a GoogleTest program is added with qvu_discover_tests(), a script with qvu_label()"
quick=$("$ctest" -N -LE long)
! grep -q ' key_fuzz_long$' <<<"$quick" || fail "ctest -LE long still runs key_fuzz_long"
grep -q ' key_fuzz_long$' < <("$ctest" -N -L long) || fail "key_fuzz_long is not labelled long"
echo "labels_test: ok ($total tests)"
