#!/usr/bin/env bash
# Runs a command (wine and a Windows test program) with an X server of its
# own, where wine gives a new console a window, in a scratch folder that
# is removed afterwards; the command's exit code is this script's.
set -euo pipefail
command -v xvfb-run >/dev/null || { echo "in_window.sh: no xvfb-run (package xvfb)" >&2; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
# The X server's farewell on standard error is no message of the test's.
xvfb-run -a "$@" 2> >(grep -v '^X connection to .* broken' >&2)
