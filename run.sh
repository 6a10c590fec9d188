#!/usr/bin/env bash
# Builds qvu (the program alone: no tests, no benchmarks) and runs it in the
# current directory or, when that holds no saved games, in a folder of
# sample saves (never over your files). Exits with qvu's exit code.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
"$here/setup.sh" --program "$here/build"
shopt -s nullglob nocaseglob
saves=(./*.sav)
notice=
if ((${#saves[@]} == 0)); then
  samples=${XDG_CACHE_HOME:-$HOME/.cache}/qvu-samples
  existing=("$samples"/*.sav)
  ((${#existing[@]})) || "$here/build/qvu" samples "$samples" >/dev/null
  notice="No saved games here, so qvu ran in $samples on sample saves."
  echo "No saved games here; starting qvu in $samples on sample saves." >&2
  cd "$samples"
fi
# A child, not exec: the notice is printed again once qvu has given the
# screen back, where it can be read.
status=0
"$here/build/qvu" || status=$?
[[ -z $notice ]] || echo "$notice" >&2
exit "$status"
