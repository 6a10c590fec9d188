#!/usr/bin/env bash
# Builds qvu and runs it in the current directory, or, when that holds no
# saved games, in a scratch folder of sample saves (never over your files).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
QVU_TARGETS="qvu qvu-samples" "$here/setup.sh" "$here/build"
shopt -s nullglob nocaseglob
saves=(./*.sav)
if ((${#saves[@]} == 0)); then
  samples=${XDG_CACHE_HOME:-$HOME/.cache}/qvu-samples
  existing=("$samples"/*.sav)
  ((${#existing[@]})) || "$here/build/qvu-samples" "$samples" >/dev/null
  echo "No saved games here; using the samples in $samples" >&2
  cd "$samples"
fi
exec "$here/build/qvu"
