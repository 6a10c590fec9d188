#!/usr/bin/env bash
# Runs a command (wine and a Windows test program) with an X server of its
# own, where wine gives a new console a window, in a scratch folder that
# is removed afterwards; the command's exit code is this script's.
set -euo pipefail
command -v Xvfb >/dev/null || { echo "in_window.sh: no Xvfb (package xvfb)" >&2; exit 1; }
scratch=$(mktemp -d)
server=
cleanup() {
  [[ -z $server ]] || kill "$server" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
# The server picks a free display itself and names it: no race with the
# other tests that start one at the same moment.
Xvfb -displayfd 3 -nolisten tcp 3>"$scratch/display" 2>/dev/null &
server=$!
for _ in $(seq 100); do
  [[ -s $scratch/display ]] && break
  sleep 0.1
done
[[ -s $scratch/display ]] || { echo "in_window.sh: Xvfb named no display" >&2; exit 1; }
export DISPLAY=:$(head -n 1 "$scratch/display")
mkdir "$scratch/run"
cd "$scratch/run"
"$@"
