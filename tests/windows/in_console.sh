#!/usr/bin/env bash
# Runs a command (wine and a Windows test program) on a pseudo-terminal of
# its own, where wine gives the program a console; the program's standard
# output and error, kept apart from what the console draws, are written
# here afterwards, and its exit code is this script's.
set -euo pipefail
scratch=$(mktemp -d)
quiet=
cleanup() {
  [[ -z $quiet ]] || kill "$quiet" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
printf -v command '%q ' "$@"
# The terminal's input stays open and silent: at the end of its input
# script would send the console an end-of-file byte, read as a key.
exec {input}< <(exec sleep 600)
quiet=$!
# script's own output is the console's drawing: not wanted.
script -qec "$command >$scratch/out 2>&1; echo \$? >$scratch/rc" /dev/null <&"$input" >/dev/null 2>&1 || true
cat "$scratch/out" 2>/dev/null || true
[[ -s $scratch/rc ]] || { echo "in_console.sh: the command did not finish" >&2; exit 1; }
exit "$(cat "$scratch/rc")"
