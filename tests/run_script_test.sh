#!/usr/bin/env bash
# Runs a copy of run.sh beside stand-ins for setup.sh and build/qvu, and
# checks where qvu runs, the samples notice before and after it, and that
# qvu's exit code comes back.
# Usage: run_script_test.sh SOURCE_DIR
set -euo pipefail
# bash itself warns on a locale that is not installed, into the output read here.
export LC_ALL=C.UTF-8
unset LANGUAGE
source=$1
fail() { echo "run_script_test: $*" >&2; exit 1; }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/qvu-run-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
checkout=$scratch/checkout
mkdir -p "$checkout/build"
cp "$source/run.sh" "$checkout/"
calls=$scratch/calls
cat >"$checkout/setup.sh" <<EOF
#!/bin/bash
echo "setup QVU_TARGETS=\$QVU_TARGETS \$*" >>"$calls"
exit \${QVU_TEST_SETUP_EXIT:-0}
EOF
cat >"$checkout/build/qvu" <<EOF
#!/bin/bash
if [[ \$1 == samples ]]; then
  mkdir -p "\$2" && : >"\$2/ALPHA.SAV"
  echo "samples \$2" >>"$calls"
  exit
fi
echo "qvu in \$PWD" >&2
echo "qvu" >>"$calls"
exit \${QVU_TEST_EXIT:-0}
EOF
chmod +x "$checkout/setup.sh" "$checkout/build/qvu"

# run_in DIR [VAR=VALUE...]: run.sh from DIR with a scratch home.
run_in() {
  local dir=$1
  shift
  : >"$calls"
  status=0
  (cd "$dir" && env HOME="$scratch/home" XDG_CACHE_HOME="$scratch/cache" "$@" \
    bash "$checkout/run.sh") >"$scratch/out" 2>&1 || status=$?
  out=$(<"$scratch/out")
  ran=$(<"$calls")
}
samples=$scratch/cache/qvu-samples
mkdir -p "$scratch/empty" "$scratch/saves"
: >"$scratch/saves/game1.sav"

# No saves here: samples written, qvu run among them, the notice before qvu
# takes the screen and again after it gives it back; qvu's exit code kept.
run_in "$scratch/empty" QVU_TEST_EXIT=3
((status == 3)) || fail "no saves: exit $status, not qvu's 3: $out"
expected="setup QVU_TARGETS= --program $checkout/build
samples $samples
qvu"
[[ $ran == "$expected" ]] || fail "no saves: ran"$'\n'"$ran"
expected="No saved games here; starting qvu in $samples on sample saves.
qvu in $samples
No saved games here, so qvu ran in $samples on sample saves."
[[ $out == "$expected" ]] || fail "no saves: printed"$'\n'"$out"

# The samples of an earlier run are used as they are.
run_in "$scratch/empty"
((status == 0)) || fail "samples kept: exit $status: $out"
grep -qx qvu <<<"$ran" && ! grep -q '^samples ' <<<"$ran" || fail "samples kept: ran"$'\n'"$ran"

# Saves here (in small letters too): qvu runs here, and nothing else is said.
run_in "$scratch/saves"
((status == 0)) || fail "saves here: exit $status: $out"
[[ $out == "qvu in $scratch/saves" ]] || fail "saves here: printed"$'\n'"$out"

# A failed build: no qvu, and the failure comes back.
run_in "$scratch/saves" QVU_TEST_SETUP_EXIT=1
((status != 0)) || fail "failed build: run.sh succeeded"
! grep -qx qvu <<<"$ran" || fail "failed build: qvu ran"
echo "run_script_test: ok"
